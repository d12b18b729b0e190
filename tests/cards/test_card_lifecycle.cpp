/*
 * Tests the card lifecycle operations in cardops against a test database: searching by kind and
 * filter, reporting a card lost and cancelling that, returning a card, and changing its number.
 * The change tests also use a simulated SLE4442 reader. Each test builds member cards through
 * fixtures, scripts the prompter's yes/no answers and calls one operation. It then checks the
 * prompts shown, the card state, the bill and change rows, and the OpLog entries. The helpers in
 * the anonymous namespace turn query results into lists or counts, so each check compares whole
 * values. Changes are also checked to move nothing when refused, when rolled back after a failed
 * write, or when the card has left use since it was found.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/ledger.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/card_lifecycle.h"
#include "cards/card_number.h"
#include "cards/card_reader_session.h"
#include "core/settings.h"
#include "devices/card_image.h"

#include <QSqlQuery>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Runs the SQL and binds that searchQuery builds for the kind and filter, and returns the CardID
// column in row order, so a test compares both which cards were found and their order.
QStringList foundCards(const QSqlDatabase &db, cardops::CardSearchKind kind, const cardops::CardSearchFilter &f)
{
    const auto q = cardops::searchQuery(kind, f);
    QSqlQuery rows = exec(db, q.sql, q.binds);
    QStringList ids;
    while (rows.next())
        ids << rows.value(u"CardID"_s).toString();
    return ids;
}

// Reads the current CardState of one card, the column that loss, cancel, return and change all act
// on or depend on.
QString state(const QSqlDatabase &db, const QString &card)
{
    return scalar(db, u"SELECT CardState FROM CardInfo WHERE CardID=:c"_s, {{u":c"_s, card}}).toString();
}

// Joins each OpLog row's PurviewID, Result and Description with single spaces, ordered by ID, so a
// whole sequence of log entries compares as one list.
QStringList logRows(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = exec(db, u"SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID"_s);
    while (q.next())
        out << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
    return out;
}

// Binds the card as :c into any single-value query and converts the result to an integer; used for
// the count(*) checks across tables.
int count(const QSqlDatabase &db, const QString &sql, const QString &card)
{
    return scalar(db, sql, {{u":c"_s, card}}).toInt();
}

} // namespace

class CardLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void lossAndCancel();
    void answeringNoChangesNothing();
    void returnHandsBack_data();
    void returnHandsBack();
    void changeMovesEverything();
    void changeRefusals_data();
    void changeRefusals();
    void changeFailureRollsBack();
    void changeNeedsTheCardStillInUse_data();
    void changeNeedsTheCardStillInUse();
};

void CardLifecycleTest::search_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QStringList>("found");
    // The kind goes into the data table as an int and is cast back to CardSearchKind in search().
    const int loss = int(cardops::CardSearchKind::Loss);
    const int cancel = int(cardops::CardSearchKind::CancelLoss);
    // An empty field adds no condition: the member without a telephone is found.
    QTest::newRow("all in use") << loss << u""_s << u""_s << u""_s << QStringList{u"50%1"_s, u"5001"_s, u"6001"_s};
    QTest::newRow("card prefix") << loss << u"50"_s << u""_s << u""_s << QStringList{u"50%1"_s, u"5001"_s};
    // "%" and "_" typed are ordinary characters.
    QTest::newRow("percent literal") << loss << u"50%"_s << u""_s << u""_s << QStringList{u"50%1"_s};
    // As a literal, "50_" matches no card id; as a wildcard it would have matched both 5001 and
    // 50%1.
    QTest::newRow("underscore literal") << loss << u"50_"_s << u""_s << u""_s << QStringList{};
    // Name and telephone must both match, so only card 6001 qualifies.
    QTest::newRow("name and phone") << loss << u""_s << u"李"_s << u"139"_s << QStringList{u"6001"_s};
    // A cancel-loss search lists only lost cards, leaving out those in use or returned.
    QTest::newRow("lost only") << cancel << u""_s << u""_s << u""_s << QStringList{u"7001"_s};
}

void CardLifecycleTest::search()
{
    QFETCH(int, kind);
    QFETCH(QString, cardId);
    QFETCH(QString, name);
    QFETCH(QString, telephone);
    QFETCH(QStringList, found);
    test::TestEnv env;
    test::MemberCard a;
    a.cardId = u"5001"_s;
    test::addMemberCard(env.db(), a);
    test::MemberCard b;
    b.cardId = u"50%1"_s;
    b.telephone.clear();
    b.identityNo.clear();
    test::addMemberCard(env.db(), b);
    // Sets Telephone and CPH to NULL in CustomerInfo, beyond clearing the fixture fields, so this
    // customer's row really holds NULLs.
    exec(env.db(), u"UPDATE CustomerInfo SET Telephone=NULL, CPH=NULL WHERE CustomerID='50%1'"_s);
    test::MemberCard c;
    c.cardId = u"6001"_s;
    c.name = u"李明"_s;
    c.telephone = u"13900001111"_s;
    test::addMemberCard(env.db(), c);
    test::MemberCard d;
    d.cardId = u"7001"_s;
    d.state = u"已挂失"_s;
    test::addMemberCard(env.db(), d);
    test::MemberCard e;
    e.cardId = u"8001"_s;
    e.state = u"已退卡"_s;
    test::addMemberCard(env.db(), e);

    // The third filter field is left empty in every data row, so it never adds a condition.
    cardops::CardSearchFilter f{cardId, name, {}, telephone};
    QCOMPARE(foundCards(env.db(), cardops::CardSearchKind(kind), f), found);
}

void CardLifecycleTest::lossAndCancel()
{
    test::TestEnv env;
    test::MemberCard m;
    m.cardId = u"5001"_s;
    m.customerId = u"K01"_s;
    test::addMemberCard(env.db(), m);
    test::ScriptedPrompter p;
    // A single yes answers the loss question; the second prompt only reports the result.
    p.answers = {true};
    QVERIFY(cardops::reportLoss(env.ctx, p, {u"5001"_s, u"K01"_s}).ok);
    QCOMPARE(p.entries.at(0).text, u"是否挂失<5001>这张卡?"_s);
    // The loss question defaults to No, so an accidental confirm does not report the card lost.
    QVERIFY(p.entries.at(0).defaultNo);
    QCOMPARE(p.entries.at(1).text, u"卡操作成功，挂失完成。"_s);
    QCOMPARE(p.entries.at(1).caption, u"提示"_s);
    QCOMPARE(state(env.db(), u"5001"_s), u"已挂失"_s);
    // A lost card is found by cancel loss only.
    QVERIFY(foundCards(env.db(), cardops::CardSearchKind::Change, {}).isEmpty());
    QVERIFY(foundCards(env.db(), cardops::CardSearchKind::Return, {}).isEmpty());
    QCOMPARE(foundCards(env.db(), cardops::CardSearchKind::CancelLoss, {}), QStringList{u"5001"_s});

    // Reporting it lost again from a stale grid changes nothing.
    p.clear();
    p.answers = {true};
    // The second report is refused because the card is no longer in use, yet it still writes a
    // failed 1040 row, as the log check below shows.
    QVERIFY(!cardops::reportLoss(env.ctx, p, {u"5001"_s, u"K01"_s}).ok);

    p.clear();
    p.answers = {true};
    QVERIFY(cardops::cancelLoss(env.ctx, p, {u"5001"_s, u"K01"_s}).ok);
    QCOMPARE(p.entries.at(0).text, u"是否取消<5001>这张卡的挂失?"_s);
    QCOMPARE(p.lastText(), u"卡操作成功，取消挂失完成。"_s);
    QCOMPARE(state(env.db(), u"5001"_s), u"正使用"_s);
    // Each attempt logs exactly one row, success or failure, in call order, with the customer id
    // and card id in the description.
    QCOMPARE(logRows(env.db()), (QStringList{u"1040 成功 挂失成功.身份证号[K01]卡号[5001]"_s,
                                             u"1040 失败 挂失失败.身份证号[K01]卡号[5001]"_s,
                                             u"1050 成功 取消挂失成功.身份证号[K01]卡号[5001]"_s}));
}

void CardLifecycleTest::answeringNoChangesNothing()
{
    test::TestEnv env;
    // The fixture's default member card has id 80001, as used by the calls below.
    test::addMemberCard(env.db(), {});
    test::ScriptedPrompter p;
    // One No answer for each of the three operations; each asks once before changing anything, so
    // nothing is logged.
    p.answers = {false, false, false};
    QVERIFY(!cardops::reportLoss(env.ctx, p, {u"80001"_s, u"80001"_s}).ok);
    QVERIFY(!cardops::returnCard(env.ctx, p, {{u"80001"_s, u"80001"_s}, u"x"_s}).ok);
    test::SimulatedCardReader sim;
    cardops::CardChangeInput change{{u"80001"_s, u"80001"_s}, u"9"_s, u"金卡"_s};
    // The reader is never opened here, and changeCard stops at its question before touching it.
    QVERIFY(!cardops::changeCard(env.ctx, p, sim.reader, change).ok);
    QCOMPARE(state(env.db(), u"80001"_s), u"正使用"_s);
    QVERIFY(logRows(env.db()).isEmpty());
    // An empty grid does nothing, without a question.
    p.clear();
    // With an empty selection the operations return without asking, so p.entries stays empty.
    QVERIFY(!cardops::reportLoss(env.ctx, p, {}).ok);
    QVERIFY(!cardops::cancelLoss(env.ctx, p, {}).ok);
    QVERIFY(!cardops::returnCard(env.ctx, p, {}).ok);
    QVERIFY(p.entries.isEmpty());
}

void CardLifecycleTest::returnHandsBack_data()
{
    QTest::addColumn<QString>("hbje");
    QTest::addColumn<qint64>("amount");
    // Balance 120.00 of which 20 is gift money, deposit 10.5.
    QTest::newRow("gift kept apart") << u"2"_s << qint64(12000);
    // With hbje 1 the refund is the balance less the gift money, 12000 − 20×100 = 10000
    // hundredths; with hbje 2 it is the whole balance of 12000.
    QTest::newRow("gift merged") << u"1"_s << qint64(10000);
}

void CardLifecycleTest::returnHandsBack()
{
    QFETCH(QString, hbje);
    QFETCH(qint64, amount);
    test::TestEnv env;
    env.ctx.branchName = u"总店"_s;
    // hbje is written as a system parameter before returnCard reads it to choose the refund
    // amount.
    settings::setSysParam(env.db(), u"hbje"_s, hbje);
    test::MemberCard m;
    m.cardId = u"5001"_s;
    m.balance = 12000;
    test::addMemberCard(env.db(), m);
    // zsje and KJE are stored in whole units while the fixture balance is in hundredths, matching
    // the figures above the data rows.
    exec(env.db(), u"UPDATE CardInfo SET zsje=20, KJE=10.5, CurrentExpenditure=300 WHERE CardID='5001'"_s);
    // Records opening figures for the card so that the ledger check at the end has a starting
    // point.
    test::bookOpening(env.db(), u"5001"_s);
    test::ScriptedPrompter p;
    p.answers = {true};
    QVERIFY(cardops::returnCard(env.ctx, p, {{u"5001"_s, u"5001"_s}, u"搬家退卡"_s}).ok);
    QCOMPARE(p.entries.at(0).text, u"是否退卡<5001>?"_s);
    QCOMPARE(p.entries.at(0).caption, u"系统提示"_s);
    QCOMPARE(p.lastText(), u"卡操作成功，退卡完成。"_s);

    QSqlQuery card = exec(env.db(), u"SELECT CardState, KJE, zsje, CurrentScore, Balance, CurrentExpenditure, BZ"
                                    " FROM CardInfo WHERE CardID='5001'"_s);
    QVERIFY(card.next());
    QCOMPARE(card.value(0).toString(), u"已退卡"_s);
    // Deposit, gift money, score, balance and expenditure are all zeroed on return; the reason is
    // kept in BZ.
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(card.value(i).toDouble(), 0.0);
    QCOMPARE(card.value(6).toString(), u"搬家退卡"_s);

    QSqlQuery bill = exec(env.db(), u"SELECT OpType, OpUser, OpTime, Amount, Description, zsje, fkyj, BMMC"
                                    " FROM CardBill WHERE CardID='5001' AND OpType='退卡管理'"_s);
    QVERIFY(bill.next());
    QCOMPARE(bill.value(0).toString(), u"退卡管理"_s);
    QCOMPARE(bill.value(1).toString(), u"9999"_s);
    QCOMPARE(bill.value(2).toString(), u"2026-12-13 10:00:00"_s);
    // The bill amount depends on hbje, as worked out for the data rows.
    QCOMPARE(bill.value(3).toLongLong(), amount);
    QCOMPARE(bill.value(4).toString(), u"搬家退卡"_s);
    // The gift money and deposit taken off the card are recorded on the bill row.
    QCOMPARE(bill.value(5).toDouble(), 20.0);
    QCOMPARE(bill.value(6).toDouble(), 10.5);
    QCOMPARE(bill.value(7).toString(), u"总店"_s);
    QVERIFY(!bill.next());
    QCOMPARE(logRows(env.db()), QStringList{u"1070 成功 退卡成功.身份证号[5001]卡号[5001]"_s});
    QVERIFY_LEDGER(env.db());
}

void CardLifecycleTest::changeMovesEverything()
{
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_s;
    env.ctx.branchName = u"总店"_s;
    // Adds the target type 银卡 so the new card's CardType can be joined back to its name in
    // RebateInfo.
    exec(env.db(), u"INSERT INTO RebateInfo(TypeName) VALUES('银卡')"_s);
    test::MemberCard m;
    m.cardId = u"5001"_s;
    m.customerId = u"K01"_s;
    test::addMemberCard(env.db(), m);
    test::MemberCard other;
    other.cardId = u"5002"_s;
    test::addMemberCard(env.db(), other);
    const QString old = u"5001"_s;
    // Each dependent table gets one row for the old card and one for 5002, so the checks below can
    // show that only 5001's rows move to the new number.
    for (const char *sql :
         {"INSERT INTO CardBill(CardID, OpType) VALUES(:c, '充值')", "INSERT INTO JF_THSP(CardID) VALUES(:c)",
          "INSERT INTO ConsumeMaster(CardID) VALUES(:c)", "INSERT INTO kzssp(CardID) VALUES(:c)",
          "INSERT INTO ywy(fcardid) VALUES(:c)", "INSERT INTO KGSXXB(CardID) VALUES(:c)"}) {
        exec(env.db(), QString::fromUtf8(sql), {{u":c"_s, old}});
        exec(env.db(), QString::fromUtf8(sql), {{u":c"_s, u"5002"_s}});
    }
    // The sales' journal rows and the cards' opening figures, for the books.
    exec(env.db(), u"INSERT INTO CardBill(CardID, OpType, Amount, ConsumeSN, yebd, zsje, kycs)"
                   " SELECT CardID, '消费管理', 0, ConsumeSN, 0, 0, 0 FROM ConsumeMaster"_s);
    // Both cards get opening figures, so the ledger check covers the moved rows as well as the
    // untouched card.
    test::bookOpening(env.db(), old);
    test::bookOpening(env.db(), u"5002"_s);

    test::SimulatedCardReader sim;
    // The reader's key matches the blank SLE4442 image placed below, so the new number can be
    // written.
    sim.reader.cardKey = u"FFFFFF"_s;
    openCardReader(env.ctx.cardKind, sim.reader);
    cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    test::ScriptedPrompter p;
    p.answers = {true};
    // The spaces around the new number are trimmed, so 9001 is what lands on the card and in the
    // tables.
    cardops::CardChangeInput input{{old, u"K01"_s}, u"  9001 "_s, u"银卡"_s};
    QVERIFY(cardops::changeCard(env.ctx, p, sim.reader, input).ok);
    QCOMPARE(p.entries.at(0).text, u"是否换卡<5001>?"_s);
    QCOMPARE(p.lastText(), u"换卡操作成功."_s);
    // Reading the card back proves the number was written to the card, not only to the database.
    QCOMPARE(readCardNumberSilently(sim.reader).number, u"9001"_s);

    const QSqlDatabase db = env.db();
    QCOMPARE(count(db, u"SELECT count(*) FROM CardInfo WHERE CardID=:c"_s, old), 0);
    // The new CardInfo row keeps the customer K01, while no row remains under 5001.
    QCOMPARE(scalar(db, u"SELECT CustomerID FROM CardInfo WHERE CardID='9001'"_s).toString(), u"K01"_s);
    QCOMPARE(scalar(db, u"SELECT r.TypeName FROM CardInfo c JOIN RebateInfo r ON c.CardType=r.CardType"
                        " WHERE c.CardID='9001'"_s)
                 .toString(),
             u"银卡"_s);
    // Each table's row moved from 5001 to 9001, while card 5002's row stayed where it was.
    for (const char *sql :
         {"SELECT count(*) FROM JF_THSP WHERE CardID=:c", "SELECT count(*) FROM ConsumeMaster WHERE CardID=:c",
          "SELECT count(*) FROM kzssp WHERE CardID=:c", "SELECT count(*) FROM ywy WHERE fcardid=:c",
          "SELECT count(*) FROM KGSXXB WHERE CardID=:c"}) {
        QCOMPARE(count(db, QString::fromLatin1(sql), old), 0);
        QCOMPARE(count(db, QString::fromLatin1(sql), u"9001"_s), 1);
        QCOMPARE(count(db, QString::fromLatin1(sql), u"5002"_s), 1);
    }
    // The earlier 充值 bill moved to 9001, and a 换卡管理 bill with zero amount was added after it.
    QSqlQuery bills = exec(db, u"SELECT OpType, Amount, Description, OpTime, BMMC FROM CardBill WHERE CardID='9001'"
                               " AND OpType IN ('充值', '换卡管理') ORDER BY ID"_s);
    QVERIFY(bills.next());
    QCOMPARE(bills.value(0).toString(), u"充值"_s);
    QVERIFY(bills.next());
    QCOMPARE(bills.value(0).toString(), u"换卡管理"_s);
    QCOMPARE(bills.value(1).toDouble(), 0.0);
    // The description names the old number and then the new one.
    QCOMPARE(bills.value(2).toString(), u"会员卡号：5001 ；更换为9001"_s);
    QCOMPARE(bills.value(3).toString(), u"2026-12-13 10:00:00"_s);
    QCOMPARE(bills.value(4).toString(), u"总店"_s);
    QSqlQuery change = exec(db, u"SELECT NewCardID, OldCardID, KHBH, OldKLXName, NewKlxName, OpUser, CustomerName,"
                                " OpTime FROM ChangeCard"_s);
    QVERIFY(change.next());
    QCOMPARE(change.value(0).toString(), u"9001"_s);
    QCOMPARE(change.value(1).toString(), old);
    QCOMPARE(change.value(2).toString(), u"K01"_s);
    // The old type name comes from the card as it stood; the new one comes from the input.
    QCOMPARE(change.value(3).toString(), u"金卡"_s);
    QCOMPARE(change.value(4).toString(), u"银卡"_s);
    QCOMPARE(change.value(5).toString(), u"9999"_s);
    QCOMPARE(change.value(6).toString(), u"张晓梅"_s);
    QCOMPARE(change.value(7).toString(), u"2026-12-13 10:00:00"_s);
    // A successful change logs a single 1060 row that names both numbers.
    QCOMPARE(logRows(db), QStringList{u"1060 成功 换卡成功.原卡号为[5001].新卡号为[9001]"_s});
    QVERIFY_LEDGER(db);
}

void CardLifecycleTest::changeRefusals_data()
{
    QTest::addColumn<QString>("newId");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("pullAt"); // the card is taken away before this write call; 0 never
    // A number that is blank after trimming is refused before the question, and focus goes to the
    // new-number field.
    QTest::newRow("empty") << u"   "_s << QStringList{u"新卡卡号不能为空."_s} << cardops::newCardIdField() << 0;
    // Longer than an SLE4442 card gives back: refused before the question.
    QTest::newRow("too long") << u"123456789012"_s << QStringList{u"新卡卡号不能超过11位."_s}
                              << cardops::newCardIdField() << 0;
    // A number already in use is only found after the yes answer, and it is the one case that
    // clears input.newCardId.
    QTest::newRow("taken") << u"5002"_s << QStringList{u"是否换卡<5001>?"_s, u"新卡卡号已存在,请重新输入."_s}
                           << cardops::newCardIdField() << 0;
    // Taking the card away before the second write call fails the change with a general card error
    // and no field to focus.
    QTest::newRow("card taken away while written")
        << u"9001"_s << QStringList{u"是否换卡<5001>?"_s, u"卡操作错误。"_s} << QString() << 2;
}

void CardLifecycleTest::changeRefusals()
{
    QFETCH(QString, newId);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    QFETCH(int, pullAt);
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_s;
    test::MemberCard a;
    a.cardId = u"5001"_s;
    test::addMemberCard(env.db(), a);
    test::MemberCard b;
    b.cardId = u"5002"_s;
    test::addMemberCard(env.db(), b);
    test::SimulatedCardReader sim;
    sim.reader.cardKey = u"FFFFFF"_s;
    openCardReader(env.ctx.cardKind, sim.reader);
    const QByteArray blank = cardimage::blankSle4442();
    cardimage::placeSle4442(sim.folder(), blank);
    // With pullAt 0 the card stays on the reader throughout.
    sim.pullCardAtWrite(pullAt);
    test::ScriptedPrompter p;
    p.answers = {true};
    cardops::CardChangeInput input{{u"5001"_s, u"5001"_s}, newId, u"金卡"_s};
    const Outcome out = cardops::changeCard(env.ctx, p, sim.reader, input);
    QVERIFY(!out.ok);
    QCOMPARE(out.focus, focus);
    // Only a number already in use is cleared.
    QCOMPARE(input.newCardId.isEmpty(), newId == u"5002"_s);
    QCOMPARE(p.texts(), messages);
    // Nothing was written onto the card (unless it went in the middle),
    // nothing into the tables.
    if (pullAt == 0)
        QCOMPARE(cardimage::sle4442OnReader(sim.folder()), blank);
    // The card is still in use, with no change row and no log entries: refusals before or during
    // the card write leave no trace in the tables.
    QCOMPARE(state(env.db(), u"5001"_s), u"正使用"_s);
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM ChangeCard WHERE OldCardID=:c"_s, u"5001"_s), 0);
    QVERIFY(logRows(env.db()).isEmpty());
}

void CardLifecycleTest::changeFailureRollsBack()
{
    test::TestEnv env;
    test::MemberCard a;
    a.cardId = u"5001"_s;
    test::addMemberCard(env.db(), a);
    exec(env.db(), u"INSERT INTO CardBill(CardID, OpType) VALUES('5001', '充值')"_s);
    exec(env.db(), u"INSERT INTO kzssp(CardID) VALUES('5001')"_s);
    // Makes every UPDATE on kzssp fail, so the change breaks partway through moving the card's
    // rows.
    test::failWrites(env.db(), u"kzssp"_s, u"UPDATE"_s);
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    p.answers = {true};
    cardops::CardChangeInput input{{u"5001"_s, u"5001"_s}, u"9001"_s, u"金卡"_s};
    QVERIFY(!cardops::changeCard(env.ctx, p, sim.reader, input).ok);
    // The database error is shown with an error icon, and its text includes the failing write's
    // message.
    QCOMPARE(p.entries.last().icon, Icon::Error);
    QVERIFY(p.lastText().contains(u"disk full"_s));
    // The bill and card rows are still under 5001, so the moves made before the failure were
    // undone.
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM CardBill WHERE CardID=:c"_s, u"5001"_s), 1);
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM CardInfo WHERE CardID=:c"_s, u"5001"_s), 1);
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM ChangeCard WHERE OldCardID=:c"_s, u"5001"_s), 0);
    // The failure row names only the old number.
    QCOMPARE(logRows(env.db()), QStringList{u"1060 失败 换卡失败.原卡号为[5001]"_s});
}

void CardLifecycleTest::changeNeedsTheCardStillInUse_data()
{
    QTest::addColumn<QString>("since"); // what happened to card 5001 after the search
    QTest::newRow("returned") << u"UPDATE CardInfo SET CardState='已退卡' WHERE CardID='5001'"_s;
    QTest::newRow("reported lost") << u"UPDATE CardInfo SET CardState='已挂失' WHERE CardID='5001'"_s;
    // Renaming the card to 5003 makes 5001 vanish, which the change also treats as no longer in
    // use.
    QTest::newRow("changed to 5003") << u"UPDATE CardInfo SET CardID='5003' WHERE CardID='5001'"_s;
}

// The window's grid may be older than the card: the change must find the card
// still in use, or move nothing and say so.
void CardLifecycleTest::changeNeedsTheCardStillInUse()
{
    QFETCH(QString, since);
    test::TestEnv env;
    test::MemberCard a;
    a.cardId = u"5001"_s;
    test::addMemberCard(env.db(), a);
    exec(env.db(), u"INSERT INTO CardBill(CardID, OpType) VALUES('5001', '充值')"_s);
    exec(env.db(), u"INSERT INTO ConsumeMaster(CardID) VALUES('5001')"_s);
    // Applies the later change after the card and its rows exist, as if it had happened after the
    // search.
    exec(env.db(), since);
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    p.answers = {true};
    cardops::CardChangeInput input{{u"5001"_s, u"5001"_s}, u"9001"_s, u"金卡"_s};
    QVERIFY(!cardops::changeCard(env.ctx, p, sim.reader, input).ok);
    QCOMPARE(p.texts(), (QStringList{u"是否换卡<5001>?"_s, u"卡号[5001]已不是正使用状态,请重新查询。"_s}));
    // No table gained rows under 9001, and no change record was written.
    for (const char *table : {"CardInfo", "CardBill", "ConsumeMaster"})
        QCOMPARE(
            count(env.db(), u"SELECT count(*) FROM "_s + QLatin1StringView(table) + u" WHERE CardID=:c"_s, u"9001"_s),
            0);
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM ChangeCard WHERE NewCardID=:c"_s, u"9001"_s), 0);
    // The old bill row is still under 5001, so nothing was moved before the state was checked.
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM CardBill WHERE CardID=:c"_s, u"5001"_s), 1);
    QCOMPARE(logRows(env.db()), QStringList{u"1060 失败 换卡失败.原卡号为[5001]"_s});
}

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(CardLifecycleTest)
#include "test_card_lifecycle.moc"
