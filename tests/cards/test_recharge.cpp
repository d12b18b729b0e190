/*
 * Drives recharge::lookupCard and rechargeCard against a fresh test database in each test, then
 * checks the card row, the CardBill journal row, the OpLog entry, the prompts shown and the
 * returned Outcome. Each test builds a TestEnv, seeds card 80001 through addCard and fills a
 * RechargeInput through lookedUp. It then answers the confirmation through a ScriptedPrompter,
 * which uses up its answers list in order. A private CUPS server with one raw queue is started
 * once for the whole class and shared through m_spooler, so receipt tests must wait for it to go
 * idle and clear earlier jobs. SMS tests point the configured gateway at a loopback HTTP server
 * and inspect the request it received.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/ledger.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/member_cards.h"
#include "fixtures/private_cups.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "cards/recharge.h"
#include "core/database.h"
#include "core/text_format.h"
#include "devices/cups/cups_spooler.h"

#include "core/config.h"
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Name of the raw print queue created in initTestCase; printsReceipt writes it into the receipt
// settings so the job lands there.
const QString kQueue = u"Recharge"_s;

// Card 80001: balance 1234.56, 987 points, gift balance 5, expired.
void addCard(const QSqlDatabase &db, const QString &state = u"已过期"_s)
{
    test::addMemberCard(db, [&] {
        test::MemberCard c;
        c.state = state;
        c.kyxq = u"2026-01-31 09:30:00"_s;
        c.notes = u"旧备注"_s;
        return c;
    }());
    // The gift balance and count are set by a separate UPDATE after the fixture inserts the card;
    // later checks count on zsje starting at 5, e.g. 5 + 20.5 = 25.5.
    exec(db, u"UPDATE CardInfo SET zsje=5, zscs=3 WHERE CardID='80001'"_s);
}

// Looks the card up first, as the window would, so in.card matches in.cardNo. Each amount carries
// both a number and the text used in prompts, e.g. amountText appears in the confirmation as
// [100.00]. Callers change single fields afterwards to build failure cases.
RechargeInput lookedUp(const AppContext &ctx)
{
    test::ScriptedPrompter p;
    RechargeInput in;
    in.cardNo = u"80001"_s;
    in.card = recharge::lookupCard(ctx, p, in.cardNo);
    in.amount = 100;
    in.amountText = u"100.00"_s;
    in.giftAmount = 20.5;
    in.giftAmountText = u"20.50"_s;
    in.expiry = QDateTime(QDate(2027, 6, 30), QTime(9, 30, 0));
    in.notes = u"新备注"_s;
    in.description = u"现金充值"_s;
    in.mobile = u"13812345678"_s;
    return in;
}

// The SMS gateway of the configuration is the test's loopback server.
void pointSmsAt(AppContext &ctx, const test::LoopbackHttpServer &server)
{
    // Builds a configuration text holding only the gateway address and a timeout of 5, and
    // installs it on the context.
    ctx.setConfig(Config::parse((u"[配置]\n短信网关="_s + server.baseAddress() + u"\n短信网关超时=5\n"_s).toUtf8()));
}

// The message as the gateway reads it: GBK, percent-encoded.
QByteArray gatewayText(const QString &text)
{
    // Commas stay unencoded, and the surrounding nr= and & make a match cover the whole nr
    // parameter rather than a fragment of another one.
    return "&nr=" + gbk::encode(text).toPercentEncoding(",") + "&";
}

QSqlRecord row(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = exec(db, sql);
    // With no row an empty record is returned, so a missing row shows up as failed comparisons
    // against invalid values.
    return q.next() ? q.record() : QSqlRecord();
}

int count(const QSqlDatabase &db, const QString &table)
{
    // The table name is concatenated into the SQL, so callers pass only fixed names.
    return scalar(db, u"SELECT count(*) FROM "_s + table).toInt();
}

} // namespace

class RechargeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void lookup();
    void booksAgainstTheCard_data();
    void booksAgainstTheCard();
    void zeroOnlyMovesExpiry();
    void refusals_data();
    void refusals();
    void answeringNoWritesNothing();
    void vanishedCardIsAFailure();
    void databaseFailureRollsBack();
    void printsReceipt_data();
    void printsReceipt();
    void sendsSms_data();
    void sendsSms();

private:
    // Started once in initTestCase and stopped in cleanupTestCase; its queue and jobs outlive
    // every single test.
    test::PrivateCups m_cups;
    // One spooler shared by all tests; each TestEnv context receives it through setSpooler before
    // the recharge can print.
    std::shared_ptr<CupsSpooler> m_spooler = std::make_shared<CupsSpooler>();
};

void RechargeTest::initTestCase()
{
    // Stops the class early, with the fixture's error text, when the print server or its queue
    // can't be set up.
    QVERIFY2(m_cups.start(), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.addRawQueue(kQueue), qPrintable(m_cups.error()));
}

void RechargeTest::cleanupTestCase()
{
    m_cups.stop();
}

// A successful look-up shows no message. The text getters keep the stored cents, and setting hbje
// to 1 turns giftMerged on at the next look-up without seeding the card again.
void RechargeTest::lookup()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    test::ScriptedPrompter p;
    const auto card = recharge::lookupCard(env.ctx, p, u"80001"_s);
    QVERIFY(card);
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(card->name, u"张晓梅"_s);
    QCOMPARE(card->typeName, u"金卡"_s);
    QCOMPARE(card->state, u"已过期"_s);
    QVERIFY(!card->inUse());
    QCOMPARE(card->balanceText(), u"1234.56"_s); // cents kept
    QCOMPARE(card->pointsText(), u"987.65"_s);
    QCOMPARE(card->giftBalanceText(), u"5"_s);
    QCOMPARE(card->expiry, QDateTime(QDate(2026, 1, 31), QTime(9, 30, 0)));
    QCOMPARE(card->notes, u"旧备注"_s);
    QCOMPARE(card->mobile, u"13812345678"_s);
    QVERIFY(!card->giftMerged); // hbje 2 by default
    exec(env.db(), u"UPDATE SysParameters SET PValue='1' WHERE PName='hbje'"_s);
    QVERIFY(recharge::lookupCard(env.ctx, p, u"80001"_s)->giftMerged);

    // An unknown number returns an empty result and shows exactly one message under the system
    // caption.
    QVERIFY(!recharge::lookupCard(env.ctx, p, u"80002"_s));
    QCOMPARE(p.texts(), QStringList{u"卡号不正确."_s});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
}

void RechargeTest::booksAgainstTheCard_data()
{
    // Expected main balance in cents: with hbje 1 the 20.50 gift goes into it, 123456 + 10000 +
    // 2050 = 135506; with hbje 2 only the recharge is added, 133456.
    QTest::addColumn<QString>("hbje");
    QTest::addColumn<qint64>("balance");
    QTest::newRow("gift merged (hbje 1)") << u"1"_s << qint64(123456 + 12050);
    QTest::newRow("gift apart (hbje 2)") << u"2"_s << qint64(123456 + 10000);
}

void RechargeTest::booksAgainstTheCard()
{
    QFETCH(QString, hbje);
    QFETCH(qint64, balance);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    const QSqlDatabase db = env.db();
    env.ctx.branchName = u"总店"_s;
    exec(db, u"UPDATE SysParameters SET PValue=:v WHERE PName='hbje'"_s, {{u":v"_s, hbje}});
    addCard(db);
    test::bookOpening(db, u"80001"_s);
    RechargeInput in = lookedUp(env.ctx);
    test::ScriptedPrompter p;
    // A single yes for the confirmation; the prompter then holds the confirmation and the success
    // message, in that order.
    p.answers = {true};
    QVERIFY(rechargeCard(env.ctx, p, in));
    QVERIFY(in.closeWindow);
    QCOMPARE(p.texts(), QStringList({u"确认要充值[100.00]元?"_s, u"充值成功。"_s}));

    const QSqlRecord card = row(db, u"SELECT * FROM CardInfo WHERE CardID='80001'"_s);
    QCOMPARE(card.value(u"Balance"_s).toLongLong(), balance);
    // The gift balance grows by 20.5 in both rows (5 + 20.5); only Balance depends on hbje.
    QCOMPARE(card.value(u"zsje"_s).toDouble(), 25.5);
    QCOMPARE(card.value(u"zscs"_s).toInt(), 3);
    // A booked recharge rewrites state, expiry and notes from the input even though the card
    // started expired.
    QCOMPARE(card.value(u"CardState"_s).toString(), u"正使用"_s);
    QCOMPARE(card.value(u"Kyxq"_s).toString(), u"2027-06-30 09:30:00"_s);
    QCOMPARE(card.value(u"BZ"_s).toString(), u"新备注"_s);

    const QSqlRecord bill = row(db, u"SELECT * FROM CardBill ORDER BY ID DESC"_s);
    QCOMPARE(bill.value(u"CardID"_s).toString(), u"80001"_s);
    QCOMPARE(bill.value(u"OpType"_s).toString(), u"充值管理"_s);
    QCOMPARE(bill.value(u"OpUser"_s).toString(), u"9999"_s);
    QCOMPARE(bill.value(u"OpTime"_s).toString(), u"2026-12-13 10:00:00"_s);
    // The bill holds only the recharge in cents, 100.00 → 10000; the gift goes in its own zsje
    // column.
    QCOMPARE(bill.value(u"Amount"_s).toLongLong(), 10000);
    QCOMPARE(bill.value(u"Description"_s).toString(), u"现金充值"_s);
    QCOMPARE(bill.value(u"BMMC"_s).toString(), u"总店"_s);
    QCOMPARE(bill.value(u"zsje"_s).toDouble(), 20.5);
    QCOMPARE(bill.value(u"kycs"_s).toInt(), 0);
    QCOMPARE(bill.value(u"CardType"_s).toInt(), in.card->cardType);

    QCOMPARE(count(db, u"OpLog"_s), 1);
    const QSqlRecord log = row(db, u"SELECT * FROM OpLog"_s);
    QCOMPARE(log.value(u"PurviewID"_s).toInt(), 1020);
    QCOMPARE(log.value(u"Result"_s).toString(), u"成功"_s);
    // The log text quotes the plain numbers 100 and 20.5, not the formatted amount texts.
    QCOMPARE(log.value(u"Description"_s).toString(), u"充值成功.卡号[80001],充值金额:100赠送金额：20.5"_s);
    QVERIFY_LEDGER(db);
}

// Zero amounts are accepted: balance and gift balance stay as seeded, yet state and expiry are
// still rewritten, here starting from the lost state.
void RechargeTest::zeroOnlyMovesExpiry()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db(), u"已挂失"_s);
    RechargeInput in = lookedUp(env.ctx);
    in.amount = in.giftAmount = 0;
    in.amountText = in.giftAmountText = u"0.00"_s;
    test::ScriptedPrompter p;
    p.answers = {true};
    QVERIFY(rechargeCard(env.ctx, p, in));
    const QSqlRecord card = row(env.db(), u"SELECT * FROM CardInfo"_s);
    QCOMPARE(card.value(u"Balance"_s).toLongLong(), 123456);
    QCOMPARE(card.value(u"zsje"_s).toDouble(), 5.0);
    QCOMPARE(card.value(u"CardState"_s).toString(), u"正使用"_s);
    QCOMPARE(card.value(u"Kyxq"_s).toString(), u"2027-06-30 09:30:00"_s);
}

void RechargeTest::refusals_data()
{
    // change picks which field of a valid input gets broken, message is the only prompt expected,
    // and focus is the field name the Outcome must carry.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("nothing looked up") << u"noLookup"_s << u"请输入会员卡号."_s << u"cardNo"_s;
    QTest::newRow("other number typed after the look-up") << u"otherNumber"_s << u"请输入会员卡号."_s << u"cardNo"_s;
    QTest::newRow("empty number") << u"emptyNumber"_s << u"请输入会员卡号."_s << u"cardNo"_s;
    // 250 two-byte characters plus one ASCII byte give 501 bytes, one over the limit; the SMS row
    // does the same with 35 × 2 + 1 = 71 against 70.
    QTest::newRow("notes of 501 bytes") << u"notes"_s << u"备注信息不能超过500个汉字。"_s << u"notes"_s;
    // lookedUp never sets sendSms, so the text length is checked even with the box off.
    QTest::newRow("SMS of 71 bytes, box off") << u"sms"_s << u"短信内容不能超过70个字符。"_s << u"smsText"_s;
    QTest::newRow("negative recharge") << u"amount"_s << u"充值金额不能小于零."_s << u"amount"_s;
    QTest::newRow("negative gift") << u"gift"_s << u"赠送金额不能小于零."_s << u"giftAmount"_s;
}

void RechargeTest::refusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    // An existing second card makes the otherNumber case fail because the typed number no longer
    // matches the looked-up card, not because the number is unknown.
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.cardId = u"80002"_s;
        c.identityNo = u"2"_s;
        return c;
    }());
    RechargeInput in = lookedUp(env.ctx);
    if (change == u"noLookup"_s)
        in.card.reset();
    else if (change == u"otherNumber"_s)
        in.cardNo = u"80002"_s;
    else if (change == u"emptyNumber"_s)
        in.cardNo.clear();
    else if (change == u"notes"_s)
        in.notes = QString(250, u'备') + u"x"_s;
    else if (change == u"sms"_s)
        in.smsText = QString(35, u'短') + u"x"_s;
    else if (change == u"amount"_s)
        in.amount = -0.01;
    else if (change == u"gift"_s)
        in.giftAmount = -1;
    test::ScriptedPrompter p;
    const Outcome out = rechargeCard(env.ctx, p, in);
    QVERIFY(!out);
    QCOMPARE(out.focus, focus);
    // Only the refusal is shown, so every check here runs before the confirmation is asked.
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
    QVERIFY(!in.closeWindow);
    QCOMPARE(count(env.db(), u"CardBill"_s) + count(env.db(), u"OpLog"_s), 0);
    // Both cards still hold their seeded 123456 cents.
    QCOMPARE(scalar(env.db(), u"SELECT sum(Balance) FROM CardInfo"_s).toLongLong(), 2 * 123456);
}

void RechargeTest::answeringNoWritesNothing()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    RechargeInput in = lookedUp(env.ctx);
    test::ScriptedPrompter p;
    p.answers = {false};
    // Declining returns failure, keeps the window open and writes neither a bill nor a log row.
    QVERIFY(!rechargeCard(env.ctx, p, in));
    QVERIFY(!in.closeWindow);
    QCOMPARE(p.texts(), QStringList{u"确认要充值[100.00]元?"_s});
    QCOMPARE(count(env.db(), u"CardBill"_s) + count(env.db(), u"OpLog"_s), 0);
}

void RechargeTest::vanishedCardIsAFailure()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    RechargeInput in = lookedUp(env.ctx);
    // The card is deleted after the look-up, so in.card is stale when the booking runs.
    exec(env.db(), u"DELETE FROM CardInfo"_s);
    test::ScriptedPrompter p;
    p.answers = {true};
    QVERIFY(!rechargeCard(env.ctx, p, in));
    // Unlike a refusal, a failed booking closes the window, and the log gets a failure line naming
    // only the recharge amount.
    QVERIFY(in.closeWindow);
    QCOMPARE(p.texts(), QStringList({u"确认要充值[100.00]元?"_s, u"充值操作失败。"_s}));
    QCOMPARE(count(env.db(), u"CardBill"_s), 0);
    QCOMPARE(row(env.db(), u"SELECT * FROM OpLog"_s).value(u"Description"_s).toString(),
             u"充值失败.卡号[80001],充值金额:100"_s);
}

void RechargeTest::databaseFailureRollsBack()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    // Makes every INSERT into CardBill fail, so the card update must be undone along with it.
    test::failWrites(env.db(), u"CardBill"_s, u"INSERT"_s);
    RechargeInput in = lookedUp(env.ctx);
    test::ScriptedPrompter p;
    p.answers = {true};
    QVERIFY(!rechargeCard(env.ctx, p, in));
    QVERIFY(in.closeWindow);
    QCOMPARE(p.lastText(), u"充值操作失败。"_s);
    const QSqlRecord card = row(env.db(), u"SELECT * FROM CardInfo"_s);
    QCOMPARE(card.value(u"Balance"_s).toLongLong(), 123456); // the update went back with the journal row
    QCOMPARE(card.value(u"CardState"_s).toString(), u"已过期"_s);
    // The log row still records the failure, with the recharge permission id, after the rollback.
    const QSqlRecord log = row(env.db(), u"SELECT * FROM OpLog"_s);
    QCOMPARE(count(env.db(), u"OpLog"_s), 1);
    QCOMPARE(log.value(u"Result"_s).toString(), u"失败"_s);
    QCOMPARE(log.value(u"PurviewID"_s).toInt(), 1020);
}

void RechargeTest::printsReceipt_data()
{
    QTest::addColumn<QString>("by1");
    QTest::addColumn<QString>("by2");
    QTest::addColumn<QString>("hbje");
    QTest::addColumn<QStringList>("body");
    // Lines common to every row; by1 and by2 at 2 add the amount, gift and expiry lines, while at
    // 1 only the balance after is printed.
    const QStringList head{u"会员卡号:80001"_s, u"会员姓名:张晓梅"_s, u"卡的类型:金卡"_s, u"充值前金额:1234.56"_s};
    const QStringList tail{u"操 作 员:9999"_s, u"充值时间：2026/12/13 10:00:00"_s};
    // "充值后金额" is what the main account holds afterwards: the gift of
    // 20.50 only when it goes into it.
    QTest::newRow("amounts and expiry, gift apart")
        << u"2"_s << u"2"_s << u"2"_s
        << head +
               QStringList{u"充值金额:100.00"_s, u"赠送金额:20.50"_s, u"充值后金额:1334.56"_s,
                           u"卡有效期:2027-06-30"_s} +
               tail;
    QTest::newRow("before and after only, gift apart")
        << u"1"_s << u"1"_s << u"2"_s << head + QStringList{u"充值后金额:1334.56"_s} + tail;
    // Merged: 1234.56 + 100.00 + 20.50 = 1355.06.
    QTest::newRow("before and after only, gift merged")
        << u"1"_s << u"1"_s << u"1"_s << head + QStringList{u"充值后金额:1355.06"_s} + tail;
}

void RechargeTest::printsReceipt()
{
    QFETCH(QString, by1);
    QFETCH(QString, by2);
    QFETCH(QString, hbje);
    QFETCH(QStringList, body);
    // Waits for earlier rows' jobs and clears them, so waitForJobs and first() below see only this
    // row's receipt.
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    m_cups.clearJobs();
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    exec(env.db(), u"UPDATE SysParameters SET PValue=:v WHERE PName='hbje'"_s, {{u":v"_s, hbje}});
    // Fills the recharge receipt settings with empty titles, one footer line, the row's by1 and
    // by2, and the test queue in con.
    exec(env.db(),
         u"UPDATE PrintSetPos SET IsPrint='2',NumPrint='1',TitlePrint1='',TitlePrint2='',FootPrint1='谢谢',"
         "FootPrint2='',xyhs=1,by1=:b1,by2=:b2,con=:q WHERE PID='Addmoney'"_s,
         {{u":b1"_s, by1}, {u":b2"_s, by2}, {u":q"_s, kQueue}});
    RechargeInput in = lookedUp(env.ctx);
    test::ScriptedPrompter p;
    p.answers = {true};
    QVERIFY(rechargeCard(env.ctx, p, in));
    QVERIFY2(m_cups.waitForJobs(kQueue, 1), qPrintable(m_cups.error()));
    // Expected raw bytes: a line with one space, a 29-dash rule, the GBK body lines, another rule,
    // the footer and a line of eight spaces, each ended by CRLF.
    QByteArray expected = " \r\n" + QByteArray(29, '-') + "\r\n";
    for (const QString &line : body)
        expected += gbk::encode(line) + "\r\n";
    expected += QByteArray(29, '-') + "\r\n" + gbk::encode(u"谢谢"_s) + "\r\n" + "        \r\n";
    QCOMPARE(m_cups.jobs(kQueue).first(), expected);
}

void RechargeTest::sendsSms_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<bool>("failDb");
    QTest::addColumn<bool>("sent");
    // Only an 11-character mobile, a ticked box and a booked recharge reach the gateway; 10 or 12
    // characters, an unticked box or a failed CardBill insert send nothing and show no notice.
    QTest::newRow("ticked, 11 characters") << true << u"13812345678"_s << false << true;
    QTest::newRow("10 characters") << true << u"1381234567"_s << false << false;
    QTest::newRow("12 characters") << true << u"138123456789"_s << false << false;
    QTest::newRow("not ticked") << false << u"13812345678"_s << false << false;
    QTest::newRow("failed operation") << true << u"13812345678"_s << true << false;
}

void RechargeTest::sendsSms()
{
    QFETCH(bool, ticked);
    QFETCH(QString, mobile);
    QFETCH(bool, failDb);
    QFETCH(bool, sent);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCard(env.db());
    if (failDb)
        test::failWrites(env.db(), u"CardBill"_s, u"INSERT"_s, u"x"_s);
    test::LoopbackHttpServer server;
    pointSmsAt(env.ctx, server);
    env.ctx.smsAccount = u"shop"_s;
    env.ctx.smsPassword = u"pw"_s;
    RechargeInput in = lookedUp(env.ctx);
    in.sendSms = ticked;
    in.mobile = mobile; // the number shown, which the operator may have changed
    in.smsText = u"卡号:80001,增加:100.00#"_s;
    QStringList notices;
    // Collects the progress notices the recharge reports while sending.
    in.notice = [&](const QString &text) { notices << text; };
    test::ScriptedPrompter p;
    p.answers = {true};
    // The result isn't checked here; the last prompt tells success from failure.
    rechargeCard(env.ctx, p, in);
    QCOMPARE(server.requests.size(), sent ? 1 : 0);
    QCOMPARE(p.lastText(), failDb ? u"充值操作失败。"_s : u"充值成功。"_s);
    if (!sent) {
        QVERIFY(notices.isEmpty());
        return;
    }
    // A sent message shows a waiting notice, then an empty one that clears it.
    QCOMPARE(notices, QStringList({u"正在发送短信，请稍等....."_s, QString()}));
    const QByteArray target = server.requests.first().target;
    // The query opens with account, password and number, in that order, taken from smsAccount,
    // smsPassword and in.mobile.
    QVERIFY2(target.startsWith("/smsComputer/smsComputersend.asp?zh=shop&mm=pw&hm=13812345678&"), target.constData());
    QVERIFY2(target.contains(gatewayText(in.smsText)), target.constData());
}

QTEST_GUILESS_MAIN(RechargeTest)
#include "test_recharge.moc"
