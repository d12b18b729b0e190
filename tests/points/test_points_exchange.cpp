/*
 * Exercises the points-exchange calls against a test database. A member card and goods rows are
 * written first, the card is loaded into an ExchangeCard, and each test then drives exchangeGoods,
 * undoExchange, the list statements or the gift calls through a ScriptedPrompter. The prompter
 * records every text shown and hands back scripted answers in place of the user. Stored scores,
 * stock and journal rows are then read back with plain SQL. Scores are stored in hundredths, so a
 * CurrentScore of 25000 loads as a card of 250 points.
 */
#include "../stock/goods_fixture.h"
#include "fixtures/ledger.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "points/gifts.h"
#include "points/points_exchange.h"
#include "points/points_texts.h"

#include <QSqlQuery>

using namespace hy;
using namespace hy::points;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

struct Shop {
    int stockGoods = 0; // 100 points, 5 in stock
    int looseGoods = 0; // 100 points, stock not counted
    // Empty when loadExchangeCard refuses the card, as it does for a lost card in lists().
    std::optional<ExchangeCard> card;
};

// Writes card 80001 with the given score and two goods with a stock of 5 each, then makes both
// exchangeable at 100 points. It marks the second as not counting stock and only then loads the
// card, so the card's points come from the score just written: with the default 25000 the card
// holds 250 points.
Shop openShop(TestEnv &env, ScriptedPrompter &p, qint64 score = 25000)
{
    const QSqlDatabase db = env.db();
    test::MemberCard c;
    c.currentScore = score;
    test::addMemberCard(db, c);
    Shop s;
    s.stockGoods = test::addGoodsRow(db, {.code = QStringLiteral("G1"), .name = QStringLiteral("围巾"), .quantity = 5});
    s.looseGoods = test::addGoodsRow(db, {.code = QStringLiteral("G2"), .name = QStringLiteral("袜子"), .quantity = 5});
    // With no WHERE clause every spinfo row, here both goods, becomes exchangeable at 100 points a
    // piece.
    exec(db, QStringLiteral("UPDATE spinfo SET dhsp='允许', dhjf=100"));
    exec(db, QStringLiteral("UPDATE spinfo SET jrkc='不计库存' WHERE id=:id"), {{QStringLiteral(":id"), s.looseGoods}});
    s.card = loadExchangeCard(env.ctx, p, QStringLiteral("80001"));
    return s;
}

// Reads card 80001's stored score in hundredths of a point, so 250 points read back as 25000.
qint64 score(const QSqlDatabase &db)
{
    return scalar(db, QStringLiteral("SELECT CurrentScore FROM CardInfo WHERE CardID='80001'")).toLongLong();
}

double stockOf(const QSqlDatabase &db, int id)
{
    return scalar(db, QStringLiteral("SELECT kc FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), id}}).toDouble();
}

// An exchange request for the loaded card with 80001 typed, plus goods id and quantity; tests
// change typedCardNo or reset card to provoke refusals.
ExchangeInput take(const Shop &s, int goods, double quantity)
{
    return {s.card, QStringLiteral("80001"), false, goods, quantity};
}

// Runs a statement built by the code under test with all its named binds and collects one integer
// column in row order; a statement that fails to run yields an empty list.
QList<int> rows(const QSqlDatabase &db, const QueryTableModel::Query &st, const char *field)
{
    QSqlQuery q(db);
    q.prepare(st.sql);
    for (auto it = st.binds.begin(); it != st.binds.end(); ++it)
        q.bindValue(it.key(), it.value());
    q.exec();
    QList<int> out;
    while (q.next())
        out << q.value(QString::fromLatin1(field)).toInt();
    return out;
}

} // namespace

class TestPointsExchange : public QObject {
    Q_OBJECT
private slots:
    void exchangeAndUndo();
    void refusals_data();
    void refusals();
    void goodsNotCountedKeepStock();
    void lists();
    void gifts_data();
    void gifts();
};

// Exchanging 2 pieces at 100 points takes 200 of 250 points, leaving 50 and a stock of 3; undo
// returns all of it, and a second undo of the same id changes nothing.
void TestPointsExchange::exchangeAndUndo()
{
    TestEnv env;
    ScriptedPrompter p;
    env.ctx.branchName = QStringLiteral("总店");
    const QSqlDatabase db = env.db();
    Shop s = openShop(env, p);
    test::bookOpening(db, QStringLiteral("80001"));
    QVERIFY(s.card);
    QCOMPARE(s.card->points, 250);

    qint64 left = 0;
    QVERIFY(exchangeGoods(env.ctx, p, take(s, s.stockGoods, 2), &left));
    QVERIFY(p.texts().isEmpty());
    // 250 - 2 × 100 = 50 points left, stored as 5000 in hundredths.
    QCOMPARE(left, 50);
    QCOMPARE(score(db), 5000);
    QCOMPARE(stockOf(db, s.stockGoods), 3.0);
    QSqlQuery x = exec(db, QStringLiteral("SELECT jf_num, spnum, ThItemName, THRQ, opuser, BMMC, ID FROM JF_THSP"));
    QVERIFY(x.next());
    // jf_num holds the points per piece (100), not the 200 taken; spnum holds the pieces.
    QCOMPARE(x.value(0).toInt(), 100);
    QCOMPARE(x.value(1).toDouble(), 2.0);
    QCOMPARE(x.value(2).toString(), QStringLiteral("围巾"));
    // THRQ is the test clock's time, and BMMC takes the branch name set on the context.
    QCOMPARE(x.value(3).toString(), QStringLiteral("2026-12-13 10:00:00"));
    QCOMPARE(x.value(5).toString(), QStringLiteral("总店"));
    const int exchangeId = x.value(6).toInt();
    // The journal carries the points taken.
    QSqlQuery bill =
        exec(db, QStringLiteral("SELECT OpType, Amount, Description FROM CardBill WHERE OpType='兑换礼品'"));
    QVERIFY(bill.next());
    QCOMPARE(bill.value(0).toString(), QStringLiteral("兑换礼品"));
    // In hundredths, the 200 points taken give 20000.
    QCOMPARE(bill.value(1).toLongLong(), 20000);
    QCOMPARE(bill.value(2).toString(), QStringLiteral("卡号：80001，用了200个积分，兑换了围巾"));
    // Unlike the journal, the operation log names the per-piece points, 100.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Description FROM OpLog WHERE PurviewID=2030")).toString(),
             QStringLiteral("会员卡号为：[80001],兑换的商品为：[围巾]兑换积分数为:[100]"));
    // The today statement lists the exchange only for the day it was made; asking for the next day
    // gives no rows.
    QCOMPARE(rows(db, todayStatement(QStringLiteral("80001"), env.clock->today()), "ID"), QList<int>{exchangeId});
    QCOMPARE(rows(db, todayStatement(QStringLiteral("80001"), env.clock->today().addDays(1)), "ID"), QList<int>{});

    // Undo by exchange id brings back the 200 points and the 2 pieces, deletes the exchange row
    // and journals a cancel entry with the same 20000.
    QVERIFY(undoExchange(env.ctx, p, {s.card, QStringLiteral("80001"), exchangeId}, &left));
    QCOMPARE(p.lastText(), QStringLiteral("成功取消商品<围巾>积分兑换。"));
    QCOMPARE(left, 250);
    QCOMPARE(score(db), 25000);
    QCOMPARE(stockOf(db, s.stockGoods), 5.0);
    QCOMPARE(test::countRows(db, QStringLiteral("JF_THSP")), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Amount FROM CardBill WHERE OpType='取消兑换'")).toLongLong(), 20000);
    // An undo that comes twice gives nothing back twice.
    p.clear();
    // The exchange row is already gone, so the second undo fails with a message and the score
    // stays at 25000.
    QVERIFY(!undoExchange(env.ctx, p, {s.card, QStringLiteral("80001"), exchangeId}));
    QCOMPARE(p.lastText(), QStringLiteral("取消商品积分兑换操作失败。"));
    QCOMPARE(score(db), 25000);
    QVERIFY_LEDGER(db);
}

// Each row gives the quantity asked, the number typed, whether the loaded card is kept and the one
// message expected. Three pieces cost 300 points against 250; a typed number that differs from the
// loaded card is refused the same way as no card at all.
void TestPointsExchange::refusals_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("message");
    QTest::newRow("three is too many") << 3.0 << "80001" << true << "该卡会员的积分不够,不能进行兑换。";
    QTest::newRow("zero") << 0.0 << "80001" << true << "兑换数量必须大于零。";
    QTest::newRow("minus one") << -1.0 << "80001" << true << "兑换数量必须大于零。";
    QTest::newRow("no card") << 1.0 << "" << false << "请先选择会员卡号。";
    QTest::newRow("typed after loading") << 1.0 << "80009" << true << "请先选择会员卡号。";
}

// Every refusal shows exactly one message and leaves score, stock and the card journal untouched.
void TestPointsExchange::refusals()
{
    QFETCH(double, quantity);
    QFETCH(QString, typed);
    QFETCH(bool, loaded);
    QFETCH(QString, message);
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    Shop s = openShop(env, p);
    ExchangeInput in = take(s, s.stockGoods, quantity);
    in.typedCardNo = typed;
    if (!loaded)
        in.card.reset();
    QVERIFY(!exchangeGoods(env.ctx, p, in));
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(score(db), 25000);
    QCOMPARE(stockOf(db, s.stockGoods), 5.0);
    QCOMPARE(test::countRows(db, QStringLiteral("CardBill")), 0);
}

// A score of 90000 (900 points) covers six pieces at 600 points, so only the stock can stop the
// stock goods.
void TestPointsExchange::goodsNotCountedKeepStock()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    Shop s = openShop(env, p, 90000);
    // More than the stock of a stock goods: asked, and No stops.
    p.answers = {false};
    QVERIFY(!exchangeGoods(env.ctx, p, take(s, s.stockGoods, 6)));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("库存不足，是否继续消费?")});
    p.clear();
    // Goods that do not count stock take six pieces against a stock of 5 without asking, and
    // neither the exchange nor its undo moves kc.
    QVERIFY(exchangeGoods(env.ctx, p, take(s, s.looseGoods, 6)));
    QVERIFY(p.texts().isEmpty());
    QCOMPARE(stockOf(db, s.looseGoods), 5.0);
    const int id = scalar(db, QStringLiteral("SELECT ID FROM JF_THSP")).toInt();
    QVERIFY(undoExchange(env.ctx, p, {s.card, QStringLiteral("80001"), id}));
    QCOMPARE(stockOf(db, s.looseGoods), 5.0);
    // The undo gives back the 600 points, returning the score to 90000.
    QCOMPARE(score(db), 90000);
}

void TestPointsExchange::lists()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    Shop s = openShop(env, p);
    const int dear = test::addGoodsRow(db, {.code = QStringLiteral("G3"), .quantity = 1});
    const int off =
        test::addGoodsRow(db, {.code = QStringLiteral("G4"), .status = QStringLiteral("下架"), .quantity = 1});
    exec(db, QStringLiteral("UPDATE spinfo SET dhsp='允许', dhjf=251 WHERE id=:id"), {{QStringLiteral(":id"), dear}});
    exec(db, QStringLiteral("UPDATE spinfo SET dhsp='允许', dhjf=1 WHERE id=:id"), {{QStringLiteral(":id"), off}});
    // With 250 points, goodsStatement leaves out the goods costing 251 and the off-shelf goods
    // costing 1, so only the two shop goods remain, in that order.
    QCOMPARE(rows(db, goodsStatement(250), "id"), (QList<int>{s.stockGoods, s.looseGoods}));

    // Only cards in use load.
    test::MemberCard lost;
    lost.cardId = QStringLiteral("80002");
    lost.state = QStringLiteral("已挂失");
    test::addMemberCard(db, lost);
    p.clear();
    // A lost card is refused by both calls, each adding its own message in call order.
    QVERIFY(!loadExchangeCard(env.ctx, p, QStringLiteral("80002")));
    QVERIFY(!exchangeCardUsable(env.ctx, p, QStringLiteral("80002")));
    QCOMPARE(p.texts(),
             (QStringList{QStringLiteral("此卡不是有效的卡。"), QStringLiteral("此卡不可用，请验证其它卡")}));
}

// Columns: gift name, points, days from today to the end date, the message expected and the field
// expected to get focus. An empty message and focus mean the gift is accepted; a days of -1 puts
// the end before the start, and 0 gives a one-day gift.
void TestPointsExchange::gifts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no points") << "围巾" << 0 << 30 << "兑换礼品的积分不能为零,请输入积分数。" << fieldPoints();
    QTest::newRow("ends before it starts")
        << "围巾" << 10 << -1 << "兑换礼品有效起始日期不能大于结束日期。" << fieldEndDate();
    QTest::newRow("no name") << "" << 10 << 30 << "兑换礼品名称不能为空。" << fieldName();
    // The existing gift's name holds a single quote, and the duplicate check is expected to match
    // it quote and all.
    QTest::newRow("same name") << "老'礼品" << 10 << 30 << "兑换礼品不能名称重复。" << fieldName();
    QTest::newRow("one day") << "围巾" << 10 << 0 << ""
                             << "";
}

void TestPointsExchange::gifts()
{
    QFETCH(QString, name);
    QFETCH(int, points);
    QFETCH(int, days);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const QDate today = env.clock->today();
    // Every row runs against one stored gift, so ZKSP counts 1 after a refusal and 2 after a
    // successful add.
    QVERIFY(addGift(env.ctx, p, {QStringLiteral("老'礼品"), 5, today, today.addDays(30)}));
    const Outcome o = addGift(env.ctx, p, {name, points, today, today.addDays(days)});
    // ok is true exactly when no message is expected.
    QCOMPARE(o.ok, message.isEmpty());
    QCOMPARE(o.focus, focus);
    QCOMPARE(p.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(test::countRows(db, QStringLiteral("ZKSP")), message.isEmpty() ? 2 : 1);
    if (!message.isEmpty())
        return;
    QSqlQuery g = exec(db, QStringLiteral("SELECT ID, ConsumeItemID, jf_num, ksrq, jsrq FROM ZKSP WHERE ItemName=:n"),
                       {{QStringLiteral(":n"), name}});
    QVERIFY(g.next());
    QCOMPARE(g.value(1).toInt(), 1);
    // For the one-day row the start and end dates both read as today's date text.
    QCOMPARE(g.value(3).toString(), QStringLiteral("2026-12-13"));
    QCOMPARE(g.value(4).toString(), QStringLiteral("2026-12-13"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT Description FROM OpLog ORDER BY ID DESC")).toString(),
             QStringLiteral("成功增加可兑换的礼品。名称：[围巾]"));
    // The scripted Yes confirms the delete question; removing the new gift leaves only the first
    // one.
    p.answers = {true};
    QVERIFY(removeGift(env.ctx, p, g.value(0).toInt(), name));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("是否要删除兑换礼品<围巾>?")});
    QCOMPARE(test::countRows(db, QStringLiteral("ZKSP")), 1);
}

QTEST_GUILESS_MAIN(TestPointsExchange)
#include "test_points_exchange.moc"
