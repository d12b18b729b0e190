// Points adjustment and carry-over: both book against the card loaded in
// the window.
#include "../stock/goods_fixture.h"
#include "fixtures/ledger.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "points/carry_over_money.h"
#include "points/points_adjustment.h"
#include "points/points_carry_over.h"
#include "points/points_texts.h"

#include <QSqlQuery>

using namespace hy;
using namespace hy::points;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

// Reads one integer column of a card, by default 80001. The column name is put into the SQL text
// itself, so it is given only as a fixed literal.
qint64 cardValue(const QSqlDatabase &db, const char *column, const QString &card = QStringLiteral("80001"))
{
    return scalar(db, QStringLiteral("SELECT %1 FROM CardInfo WHERE CardID=:id").arg(QString::fromLatin1(column)),
                  {{QStringLiteral(":id"), card}})
        .toLongLong();
}

// Scores and balance are stored in hundredths: 12050 loads as 120.5 points and 5000 is 50 yuan.
// TotalScore starts equal to CurrentScore. jzgz is set on every RebateInfo row, because the UPDATE
// has no WHERE.
void addCard(const QSqlDatabase &db, qint64 score, double jzgz = 100, const QString &state = QStringLiteral("正使用"))
{
    test::MemberCard c;
    c.currentScore = score;
    c.balance = 5000;
    c.state = state;
    test::addMemberCard(db, c);
    exec(db, QStringLiteral("UPDATE CardInfo SET TotalScore=:s"), {{QStringLiteral(":s"), score}});
    exec(db, QStringLiteral("UPDATE RebateInfo SET jzgz=:j"), {{QStringLiteral(":j"), jzgz}});
}

// Fields of the newest CardBill row, or an empty list when there is none.
QStringList lastBill(const QSqlDatabase &db)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT OpType, Amount, kycs, CardType, Description, OpTime FROM CardBill"
                                          " ORDER BY ID DESC LIMIT 1"));
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
}

QString lastLog(const QSqlDatabase &db)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID DESC LIMIT 1"));
    // The newest OpLog row as "purview result description", or empty when there is none.
    return q.next()
               ? QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
               : QString();
}

} // namespace

class TestPointsCards : public QObject {
    Q_OBJECT
private slots:
    void money_data();
    void money();
    void adjustment();
    void adjustmentBooksOnlyTheLoadedCard();
    void carryingOver();
    void carryOverRefusals_data();
    void carryOverRefusals();
};

void TestPointsCards::money_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("jzgz");
    QTest::addColumn<double>("money");
    // The money is points divided by jzgz, rounded half up to cents. 1/3 = 0.333 gives 0.33, 2/3
    // gives 0.67, and 1/200 = 0.005 gives 0.01. A jzgz of 0 gives 0 rather than dividing.
    QTest::newRow("1234 at 100") << 1234.0 << 100.0 << 12.34;
    QTest::newRow("a third") << 1.0 << 3.0 << 0.33;
    QTest::newRow("two thirds") << 2.0 << 3.0 << 0.67;
    QTest::newRow("half a cent up") << 1.0 << 200.0 << 0.01;
    QTest::newRow("fractional points") << 100.5 << 10.0 << 10.05;
    QTest::newRow("no rule") << 500.0 << 0.0 << 0.0;
}

void TestPointsCards::money()
{
    QFETCH(double, points);
    QFETCH(double, jzgz);
    QFETCH(double, money);
    QCOMPARE(carryOverMoney(points, jzgz), money);
}

void TestPointsCards::adjustment()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    env.ctx.branchName = QStringLiteral("总店");
    addCard(db, 12050);
    test::bookOpening(db, QStringLiteral("80001"));
    const auto card = loadAdjustmentCard(env.ctx, p, QStringLiteral("80001"));
    QVERIFY(card);
    QCOMPARE(card->points, 120.5);
    QCOMPARE(card->name, QStringLiteral("张晓梅"));

    p.answers = {true};
    // -20 points from 120.5 leaves 100.50, stored as 10050 in both CurrentScore and TotalScore.
    // The bill amount is -2000 in hundredths. The bill time comes from the environment's clock and
    // the branch name goes into BMMC.
    QVERIFY(adjustPoints(env.ctx, p,
                         {card, QStringLiteral("80001"), -20, QStringLiteral("-20.00"), QStringLiteral("退货扣分")}));
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("确认要操作[-20.00]分?"),
                                     QStringLiteral("操作成功。当前卡内可用积分:100.50")}));
    QCOMPARE(cardValue(db, "CurrentScore"), 10050);
    QCOMPARE(cardValue(db, "TotalScore"), 10050);
    QCOMPARE(lastBill(db), (QStringList{QStringLiteral("积分增减"), QStringLiteral("-2000"), QStringLiteral("0"),
                                        QString::number(card->cardType), QStringLiteral("退货扣分"),
                                        QStringLiteral("2026-12-13 10:00:00")}));
    QCOMPARE(scalar(db, QStringLiteral("SELECT BMMC FROM CardBill ORDER BY ID DESC")).toString(),
             QStringLiteral("总店"));
    QCOMPARE(lastLog(db), QStringLiteral("1080 成功 卡号[80001],操作积分:-20"));

    // Answering No books nothing.
    p.clear();
    p.answers = {false};
    // Answering No to the confirmation returns false and leaves the stored score unchanged.
    QVERIFY(!adjustPoints(env.ctx, p, {card, QStringLiteral("80001"), 5, QStringLiteral("5.00"), {}}));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("确认要操作[5.00]分?")});
    QCOMPARE(cardValue(db, "CurrentScore"), 10050);
    QVERIFY_LEDGER(db);
}

void TestPointsCards::adjustmentBooksOnlyTheLoadedCard()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    addCard(db, 10000);
    test::MemberCard lost;
    lost.cardId = QStringLiteral("80002");
    lost.state = QStringLiteral("已挂失");
    test::addMemberCard(db, lost);

    // A lost card does not load for adjustment, and the invalid-card message is shown.
    QVERIFY(!loadAdjustmentCard(env.ctx, p, QStringLiteral("80002")));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("卡号不正确.")});
    const auto card = loadAdjustmentCard(env.ctx, p, QStringLiteral("80001"));
    p.clear();
    // A number typed after loading, or none loaded at all.
    for (const AdjustmentInput &in :
         {AdjustmentInput{card, QStringLiteral("80002"), 5, QStringLiteral("5"), {}},
          AdjustmentInput{std::nullopt, QStringLiteral("80001"), 5, QStringLiteral("5"), {}},
          AdjustmentInput{card, QString(), 5, QStringLiteral("5"), {}}}) {
        // Each of these is refused before any confirmation is asked: a number different from the
        // loaded card's, no loaded card, or an empty number. Each refusal sends focus to the
        // card-number field, and no bill is written.
        const Outcome o = adjustPoints(env.ctx, p, in);
        QVERIFY(!o);
        QCOMPARE(o.focus, fieldCardNo());
    }
    QCOMPARE(p.texts(), QStringList(3, QStringLiteral("请输入会员卡号.")));
    QCOMPARE(test::countRows(db, QStringLiteral("CardBill")), 0);

    // The card went out of use after loading: nothing is booked.
    exec(db, QStringLiteral("UPDATE CardInfo SET CardState='已挂失' WHERE CardID='80001'"));
    p.clear();
    p.answers = {true};
    QVERIFY(!adjustPoints(env.ctx, p, {card, QStringLiteral("80001"), 5, QStringLiteral("5"), {}}));
    // The confirmation comes first, and the card state is checked again afterwards. The refusal is
    // logged as a failure under purview 1080.
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("确认要操作[5]分?"), QStringLiteral("卡号不正确.")}));
    QCOMPARE(cardValue(db, "CurrentScore"), 10000);
    QCOMPARE(test::countRows(db, QStringLiteral("CardBill")), 0);
    QCOMPARE(lastLog(db), QStringLiteral("1080 失败 操作失败.卡号[80001],积分:5"));
}

void TestPointsCards::carryingOver()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    addCard(db, 123400, 100, QStringLiteral("已挂失"));
    test::bookOpening(db, QStringLiteral("80001"));
    // A lost card typed in loads; only its state's colour tells.
    const auto card = loadCarryOverCard(env.ctx, p, QStringLiteral("80001"));
    QVERIFY(card);
    QCOMPARE(card->points, 1234.0);
    QCOMPARE(card->state, QStringLiteral("已挂失"));
    // The card loads for carry-over, but the usability check refuses it and shows a message.
    QVERIFY(!readCardUsable(env.ctx, p, QStringLiteral("80001")));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("此卡不可用，请验证其它卡")});
    p.clear();

    p.answers = {true};
    QVERIFY(points::carryOver(env.ctx, p,
                              {card, QStringLiteral("80001"), 500, QStringLiteral("500.00"), QStringLiteral("年终")}));
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("确认要结转[500.00]分?"), QStringLiteral("结转成功。")}));
    // 500 points at jzgz 100 come to 5 yuan. CurrentScore becomes 123400 - 50000 = 73400 and
    // Balance becomes 5000 + 500 = 5500, in cents. TotalScore is left as it was.
    QCOMPARE(cardValue(db, "CurrentScore"), 73400);
    QCOMPARE(cardValue(db, "Balance"), 5500);
    QCOMPARE(cardValue(db, "TotalScore"), 123400);
    QCOMPARE(lastLog(db), QStringLiteral("2060 成功 积分结转.卡号[80001],结转积分:500结转金额为:5"));

    const auto again = loadCarryOverCard(env.ctx, p, QStringLiteral("80001"));
    p.answers = {true};
    QVERIFY(points::carryOver(env.ctx, p, {again, QStringLiteral("80001"), 734, QStringLiteral("734.00"), {}}));
    QCOMPARE(cardValue(db, "CurrentScore"), 0);
    // The remaining 734 points come to 7.34 yuan, which adds 734 cents to the balance. The bill
    // records 734 as both Amount and kycs.
    QCOMPARE(cardValue(db, "Balance"), 5500 + 734);
    QCOMPARE(lastBill(db).mid(0, 3),
             (QStringList{QStringLiteral("积分结转"), QStringLiteral("734"), QStringLiteral("734")}));

    // The window still shows the points that are gone now.
    p.clear();
    p.answers = {true};
    // The stale card still shows 734 points, but the check uses the stored score, now 0. Carrying
    // over even 1 point is refused and the balance stays the same.
    QVERIFY(!points::carryOver(env.ctx, p, {again, QStringLiteral("80001"), 1, QStringLiteral("1.00"), {}}));
    QCOMPARE(p.texts(),
             (QStringList{QStringLiteral("确认要结转[1.00]分?"), QStringLiteral("结转积分不能大于可用积分")}));
    QCOMPARE(cardValue(db, "Balance"), 5500 + 734);
    QVERIFY_LEDGER(db);
}

void TestPointsCards::carryOverRefusals_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("jzgz");
    QTest::addColumn<QString>("message");
    // 1234.01 points is just over the 1234 the card holds. Zero or negative points are refused,
    // and so is a card type whose jzgz is 0.
    QTest::newRow("more than the card holds") << 1234.01 << 100.0 << QStringLiteral("结转积分不能大于可用积分");
    QTest::newRow("zero") << 0.0 << 100.0 << QStringLiteral("结转积分必须大于零。");
    QTest::newRow("negative") << -100.0 << 100.0 << QStringLiteral("结转积分必须大于零。");
    QTest::newRow("type without a rule") << 1234.0 << 0.0 << QStringLiteral("此卡类型没有设置积分结转规则,不能结转。");
}

void TestPointsCards::carryOverRefusals()
{
    QFETCH(double, points);
    QFETCH(double, jzgz);
    QFETCH(QString, message);
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    addCard(db, 123400, jzgz);
    const auto card = loadCarryOverCard(env.ctx, p, QStringLiteral("80001"));
    const Outcome o =
        points::carryOver(env.ctx, p, {card, QStringLiteral("80001"), points, QString::number(points), {}});
    QVERIFY(!o);
    // Every refusal sends focus to the points field. It leaves the score and balance untouched and
    // writes no bill.
    QCOMPARE(o.focus, fieldPoints());
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(cardValue(db, "CurrentScore"), 123400);
    QCOMPARE(cardValue(db, "Balance"), 5000);
    QCOMPARE(test::countRows(db, QStringLiteral("CardBill")), 0);
}

QTEST_GUILESS_MAIN(TestPointsCards)
#include "test_points_cards.moc"
