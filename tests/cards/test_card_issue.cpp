/*
 * Tests issuing a member card: the cardissue helpers that read card types and number ranges,
 * issueCard itself, and the receipt and SMS it produces. Each test builds a fresh database with
 * TestEnv, adds the card type 金卡, fills a complete CardIssueInput and calls issueCard. The call
 * gets a scripted prompter and either an unopened reader or a simulated one backed by card image
 * files. Results are read back from CardInfo, CustomerInfo, CardBill, ywy and OpLog, from the card
 * images, from a private CUPS raw queue that receives the receipt, and from a loopback HTTP server
 * set as the SMS gateway. The CUPS server is started once for the class and shared through
 * m_spooler.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/ledger.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/member_cards.h"
#include "fixtures/private_cups.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/card_issue.h"
#include "cards/card_layout.h"
#include "cards/card_reader_session.h"
#include "cards/card_sms_text.h"
#include "core/database.h"
#include "core/password_hash.h"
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

// The raw queue added to the private CUPS server; printsReceipt routes receipts to it through
// PrintSetPos.con.
const QString kQueue = u"Issue"_s;

// A card type "金卡" with the defaults a new card starts with.
void addCardType(const QSqlDatabase &db, double feeTotal = 365)
{
    // ysj, clxzsje, clxzsjf and clxkyj become the default amount, gift amount, gift points and
    // deposit that typeDefaults returns. FeeTotal is the validity in days, and 0 turns into 182500
    // days.
    exec(db, u"INSERT INTO RebateInfo(TypeName,ysj,clxzsje,clxzsjf,clxkyj,FeeTotal) VALUES('金卡',100,20,50,10,:f)"_s,
         {{u":f"_s, feeTotal}});
}

// Each amount is given both as a number and as the text typed into the form. The texts appear in
// messages and descriptions, the numbers in stored columns.
CardIssueInput issueInput(const QString &cardNo = u"1500"_s)
{
    CardIssueInput in;
    // The default number 1500 lies inside the range 1000–2000 that some tests add.
    in.cardNo = cardNo;
    in.typeName = u"金卡"_s;
    in.amount = 100;
    in.amountText = u"100.00"_s;
    in.giftAmount = 20.5;
    in.giftAmountText = u"20.50"_s;
    in.giftPoints = 50;
    in.giftPointsText = u"50"_s;
    in.deposit = 10.25;
    in.expiry = QDateTime(QDate(2027, 12, 13), QTime(10, 0, 0));
    in.password = in.confirmPassword = u"4321"_s;
    in.salesperson = u"小李"_s;
    in.notes = u"新会员"_s;
    in.identityNo = u"330102199001011234"_s;
    in.name = u"王芳"_s;
    in.sex = u"女"_s;
    in.birthday = QDate(1990, 1, 1);
    in.mobile = u"13812345678"_s;
    in.telephone = u"0571-1234567"_s;
    in.qq = u"10001"_s;
    in.email = u"wf@example.com"_s;
    in.company = u"百货"_s;
    in.job = u"经理"_s;
    in.address = u"西湖路1号"_s;
    in.postalCode = u"310000"_s;
    in.anniversary = u"06-02"_s;
    in.photo = u"pic\\20261213100000.bmp"_s;
    return in;
}

// The SMS gateway of the configuration is the test's loopback server.
void pointSmsAt(AppContext &ctx, const test::LoopbackHttpServer &server)
{
    // The gateway address and a timeout of 5 are passed as an INI-style configuration text.
    ctx.setConfig(Config::parse((u"[配置]\n短信网关="_s + server.baseAddress() + u"\n短信网关超时=5\n"_s).toUtf8()));
}

// The message as the gateway reads it: GBK, percent-encoded.
QByteArray gatewayText(const QString &text)
{
    // Commas are left unencoded. The ampersands on both sides are the parameter separators the
    // message sits between in the request target.
    return "&nr=" + gbk::encode(text).toPercentEncoding(",") + "&";
}

int count(const QSqlDatabase &db, const QString &table)
{
    // The table name is concatenated into the SQL, and only fixed names are passed in.
    return scalar(db, u"SELECT count(*) FROM "_s + table).toInt();
}

QSqlRecord row(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = exec(db, sql);
    // Returns an empty record when the query finds no rows, so value() on it gives invalid values
    // instead of failing.
    return q.next() ? q.record() : QSqlRecord();
}

// Nothing of an issue is in the database.
void verifyNothingWritten(const QSqlDatabase &db)
{
    // OpLog is in the list, so not even a failure log row may be written in these cases.
    for (const QString &t : {u"CardInfo"_s, u"CustomerInfo"_s, u"CardBill"_s, u"ywy"_s, u"OpLog"_s})
        QVERIFY2(count(db, t) == 0, qPrintable(t));
}

struct SimulatedReader : test::SimulatedCardReader {
    // Opens a simulated reader of the given kind. IC4442 gets a card key of six hex digits; the
    // other kinds get twelve.
    explicit SimulatedReader(const QString &kind)
    {
        reader.cardKey = kind == u"IC4442"_s ? u"FFFFFF"_s : u"FFFFFFFFFFFF"_s;
        openCardReader(kind, reader);
    }
};

} // namespace

class CardIssueTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void typeDefaults_data();
    void typeDefaults();
    void writesEveryRow_data();
    void writesEveryRow();
    void checksRefuseInOrder_data();
    void checksRefuseInOrder();
    void rangeComparesNumbersOfTheRangeLength_data();
    void rangeComparesNumbersOfTheRangeLength();
    void emptyMobileQuestion();
    void numberWrittenOntoTheCard_data();
    void numberWrittenOntoTheCard();
    void cardFailureWritesNothing_data();
    void cardFailureWritesNothing();
    void databaseFailureRollsEverythingBack();
    void printsReceipt_data();
    void printsReceipt();
    void smsText();
    void sendsSms_data();
    void sendsSms();

private:
    test::PrivateCups m_cups;
    // Shared by every test; a test that prints needs its context to hold this spooler.
    std::shared_ptr<CupsSpooler> m_spooler = std::make_shared<CupsSpooler>();
};

void CardIssueTest::initTestCase()
{
    // If the server does not start, the whole class fails here, since printsReceipt needs the
    // queue.
    QVERIFY2(m_cups.start(), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.addRawQueue(kQueue), qPrintable(m_cups.error()));
}

void CardIssueTest::cleanupTestCase()
{
    m_cups.stop();
}

void CardIssueTest::typeDefaults_data()
{
    QTest::addColumn<double>("feeTotal");
    QTest::addColumn<QDateTime>("expiry");
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0, 0));
    // The expiry is the test clock's time plus FeeTotal days.
    QTest::newRow("one year") << 365.0 << now.addDays(365);
    // A FeeTotal of 0 means no limit and becomes 182500 days.
    QTest::newRow("no validity: 182500 days") << 0.0 << now.addDays(182500);
}

void CardIssueTest::typeDefaults()
{
    QFETCH(double, feeTotal);
    QFETCH(QDateTime, expiry);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCardType(env.db(), feeTotal);
    exec(env.db(), u"INSERT INTO RebateInfo(TypeName) VALUES('银卡')"_s);
    QCOMPARE(cardissue::cardTypeNames(env.db()), QStringList({u"金卡"_s, u"银卡"_s}));
    const auto d = cardissue::typeDefaults(env.db(), u"金卡"_s, env.ctx.now());
    QVERIFY(d);
    QCOMPARE(d->amount, 100.0);
    QCOMPARE(d->giftAmount, 20.0);
    QCOMPARE(d->giftPoints, 50.0);
    QCOMPARE(d->deposit, 10.0);
    QCOMPARE(d->expiry, expiry);
    // An unknown type name gives an empty result rather than zero defaults.
    QVERIFY(!cardissue::typeDefaults(env.db(), u"无此卡"_s, env.ctx.now()));
}

void CardIssueTest::writesEveryRow_data()
{
    QTest::addColumn<QString>("hbje");
    QTest::addColumn<qint64>("balance");
    // With hbje 1 the gift joins the balance: (100 + 20.50) × 100 = 12050 cents.
    QTest::newRow("gift merged (hbje 1)") << u"1"_s << qint64(12050);
    // Otherwise only the amount counts, 100 × 100 = 10000, and the gift stays apart in zsje.
    QTest::newRow("gift apart (hbje 2)") << u"2"_s << qint64(10000);
    // A missing hbje row behaves like hbje 2.
    QTest::newRow("gift apart (no hbje row)") << QString() << qint64(10000);
}

void CardIssueTest::writesEveryRow()
{
    QFETCH(QString, hbje);
    QFETCH(qint64, balance);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    const QSqlDatabase db = env.db();
    env.ctx.branchCode = u"01"_s;
    env.ctx.branchName = u"总店"_s;
    addCardType(db);
    // A null hbje deletes the parameter row instead of setting a value.
    if (hbje.isNull())
        exec(db, u"DELETE FROM SysParameters WHERE PName='hbje'"_s);
    else
        exec(db, u"UPDATE SysParameters SET PValue=:v WHERE PName='hbje'"_s, {{u":v"_s, hbje}});
    test::ScriptedPrompter p;
    // The surrounding spaces check that the number is trimmed before any use.
    CardIssueInput in = issueInput(u"  1500 "_s);
    test::SimulatedCardReader noReader;

    // noReader is never opened here, so only the database rows and messages are checked.
    QVERIFY(issueCard(env.ctx, p, noReader.reader, in));
    QVERIFY(in.closeWindow);
    QCOMPARE(p.texts(), QStringList{u"发卡成功"_s});
    QCOMPARE(p.entries.last().caption, u"系统提示"_s);

    const QString now = u"2026-12-13 10:00:00"_s;
    const QSqlRecord card = row(db, u"SELECT * FROM CardInfo"_s);
    QCOMPARE(card.value(u"CardID"_s).toString(), u"1500"_s); // trimmed once, used everywhere
    QCOMPARE(card.value(u"CustomerID"_s).toString(), u"1500"_s);
    QCOMPARE(card.value(u"CardState"_s).toString(), u"正使用"_s);
    QCOMPARE(card.value(u"Balance"_s).toLongLong(), balance);
    QCOMPARE(card.value(u"zsje"_s).toDouble(), 20.5); // the cents of a gift stay
    // The 50 gift points are stored scaled by 100.
    QCOMPARE(card.value(u"CurrentScore"_s).toLongLong(), 5000);
    QCOMPARE(card.value(u"TotalScore"_s).toLongLong(), 5000);
    QCOMPARE(card.value(u"TotalExpenditure"_s).toLongLong(), 0);
    QCOMPARE(card.value(u"KJE"_s).toDouble(), 10.25);
    QCOMPARE(card.value(u"BZ"_s).toString(), u"新会员"_s);
    QCOMPARE(card.value(u"BMMC"_s).toString(), u"总店"_s);
    QCOMPARE(card.value(u"Kyxq"_s).toString(), u"2027-12-13 10:00:00"_s);
    QCOMPARE(card.value(u"zhxf"_s).toString(), now);
    // The password is stored as a hash that verifies against 4321, not as the typed text.
    const QString hash = card.value(u"CardPwd"_s).toString();
    QVERIFY(password::isHash(hash));
    QVERIFY(password::verify(u"4321"_s, hash));

    const QSqlRecord member = row(db, u"SELECT * FROM CustomerInfo"_s);
    const QList<std::pair<const char *, QString>> columns = {{"CustomerID", u"1500"_s},
                                                             {"CPH", u"330102199001011234"_s},
                                                             {"PostalCode", u"310000"_s},
                                                             {"CustomerName", u"王芳"_s},
                                                             {"BirthDay", u"1990-01-01"_s},
                                                             {"Sex", u"女"_s},
                                                             {"Telephone", u"0571-1234567"_s},
                                                             {"Mobile", u"13812345678"_s},
                                                             {"E_Mail", u"wf@example.com"_s},
                                                             {"qq", u"10001"_s},
                                                             {"Addr", u"西湖路1号"_s},
                                                             {"Company", u"百货"_s},
                                                             {"Business", u"经理"_s},
                                                             {"BMMC", u"总店"_s},
                                                             {"sm2", u"pic\\20261213100000.bmp"_s},
                                                             {"cjh", u"06-02"_s}};
    for (const auto &[column, value] : columns)
        QCOMPARE(member.value(QString::fromLatin1(column)).toString(), value);

    const QSqlRecord bill = row(db, u"SELECT * FROM CardBill"_s);
    QCOMPARE(bill.value(u"CardID"_s).toString(), u"1500"_s);
    QCOMPARE(bill.value(u"OpTime"_s).toString(), now);
    QCOMPARE(bill.value(u"OpType"_s).toString(), u"发卡管理"_s);
    QCOMPARE(bill.value(u"OpUser"_s).toString(), u"9999"_s);
    // Only the issued amount, in cents, goes into the bill's Amount; the gift and deposit have
    // their own columns.
    QCOMPARE(bill.value(u"Amount"_s).toLongLong(), 10000);
    QCOMPARE(bill.value(u"Description"_s).toString(),
             u"卡号：1500，发卡金额：￥100.00，赠送金额:￥20.50，卡押金：￥10.25"_s);
    QCOMPARE(bill.value(u"zsje"_s).toDouble(), 20.5);
    QCOMPARE(bill.value(u"fkyj"_s).toDouble(), 10.25);
    QCOMPARE(bill.value(u"BMMC"_s).toString(), u"总店"_s);
    QCOMPARE(bill.value(u"CardType"_s).toInt(), 1);

    const QSqlRecord ywy = row(db, u"SELECT * FROM ywy"_s);
    QCOMPARE(ywy.value(u"ywy"_s).toString(), u"小李"_s);
    QCOMPARE(ywy.value(u"fcardje"_s).toDouble(), 100.0);
    QCOMPARE(ywy.value(u"fcardzsje"_s).toDouble(), 20.5);
    QCOMPARE(ywy.value(u"fcardkyj"_s).toDouble(), 10.25);
    QCOMPARE(ywy.value(u"fdatetime"_s).toString(), now);
    QCOMPARE(ywy.value(u"fbmbh"_s).toString(), u"01"_s);
    QCOMPARE(ywy.value(u"fcardid"_s).toString(), u"1500"_s);
    QCOMPARE(ywy.value(u"fuserid"_s).toString(), u"9999"_s);

    const QSqlRecord log = row(db, u"SELECT * FROM OpLog"_s);
    QCOMPARE(count(db, u"OpLog"_s), 1);
    // A successful issue writes one log row with purview 1010 and the result 成功.
    QCOMPARE(log.value(u"PurviewID"_s).toInt(), 1010);
    QCOMPARE(log.value(u"Result"_s).toString(), u"成功"_s);
    QCOMPARE(log.value(u"Description"_s).toString(),
             u"发卡成功.会员身份证号[330102199001011234],卡号[1500]发卡金额:100.00"_s);

    // Without a salesperson no ywy row; an empty password is hashed and matches.
    CardIssueInput second = issueInput(u"1501"_s);
    second.salesperson.clear();
    second.password.clear();
    second.confirmPassword.clear();
    QVERIFY(issueCard(env.ctx, p, noReader.reader, second));
    // There is still a single ywy row, the one from the first issue.
    QCOMPARE(count(db, u"ywy"_s), 1);
    QVERIFY(password::verify(QString(), scalar(db, u"SELECT CardPwd FROM CardInfo WHERE CardID='1501'"_s).toString()));
    QVERIFY_LEDGER(db);
}

void CardIssueTest::checksRefuseInOrder_data()
{
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<QString>("field"); // what the row changes in the good input
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");

    const QString typed = u"磁条卡"_s;
    // Range bounds are exclusive, so both 1000 and 2000 are refused.
    QTest::newRow("range: lower bound") << typed << u"cardNo"_s << u"1000"_s << u"系统识别不了此卡."_s << u"提示系统"_s
                                        << u"cardType"_s;
    QTest::newRow("range: upper bound") << typed << u"cardNo"_s << u"2000"_s << u"系统识别不了此卡."_s << u"提示系统"_s
                                        << u"cardType"_s;
    // With no card type and a number outside the range, the range message wins, so the range check
    // runs before the type check.
    QTest::newRow("range before type") << typed << u"noTypes"_s << u"2000"_s << u"系统识别不了此卡."_s << u"提示系统"_s
                                       << u"cardType"_s;
    // A null value keeps the default number 1500, so only the missing type is at fault.
    QTest::newRow("no card type") << typed << u"noTypes"_s << QString() << u"请先添加卡类型."_s << u"系统提示"_s
                                  << u"cardType"_s;
    // The 磁条卡 kind allows up to 30 characters.
    QTest::newRow("31 characters") << typed << u"noRanges"_s << QString(31, u'1') << u"卡号长度不能大于30位。"_s
                                   << u"系统提示"_s << u"cardNo"_s;
    // An SLE4442 card takes at most 11 characters and a Mifare block at most 14.
    QTest::newRow("longer than an SLE4442 card gives back")
        << u"IC4442"_s << u"noRanges"_s << QString(12, u'1') << u"卡号长度不能大于11位。"_s << u"系统提示"_s
        << u"cardNo"_s;
    QTest::newRow("longer than a Mifare block holds") << u"M1卡"_s << u"noRanges"_s << QString(15, u'1')
                                                      << u"卡号长度不能大于14位。"_s << u"系统提示"_s << u"cardNo"_s;
    // 250 Chinese characters plus one letter make 501 bytes, so each Chinese character counts as
    // two bytes against a 500-byte limit.
    QTest::newRow("notes of 501 bytes") << typed << u"notes"_s << (QString(250, u'备') + u"x"_s)
                                        << u"备注信息不能超过500个汉字。"_s << u"系统提示"_s << u"notes"_s;
    // Likewise, 35 × 2 + 1 = 71 bytes against a limit of 70.
    QTest::newRow("SMS of 71 bytes") << typed << u"smsText"_s << (QString(35, u'短') + u"x"_s)
                                     << u"短信内容不能超过70个字符。"_s << u"系统提示"_s << u"smsText"_s;
    // A number made only of spaces is blank once trimmed.
    QTest::newRow("blank number") << typed << u"noRanges"_s << u"   "_s << u"请输入卡号."_s << u"系统提示"_s
                                  << u"cardNo"_s;
    QTest::newRow("card exists") << typed << u"cardNo"_s << u"1600"_s << u"卡号已经存在,请重新输入."_s << u"系统提示"_s
                                 << u"cardNo"_s;
    // 1700 is refused because a new card's CustomerID equals its number, as writesEveryRow shows,
    // and member 1700 already exists.
    QTest::newRow("member key taken") << typed << u"cardNo"_s << u"1700"_s << u"用其它卡号试试"_s << u"系统提示"_s
                                      << u"cardNo"_s;
    // One cent below zero is already refused.
    QTest::newRow("negative amount") << typed << u"amount"_s << u"-0.01"_s << u"发卡金额不能小于零."_s << u"系统提示"_s
                                     << u"amount"_s;
    QTest::newRow("negative gift") << typed << u"giftAmount"_s << u"-1"_s << u"赠送金额不能小于零."_s << u"系统提示"_s
                                   << u"giftAmount"_s;
    QTest::newRow("negative deposit") << typed << u"deposit"_s << u"-1"_s << u"卡押金不能小于零."_s << u"系统提示"_s
                                      << u"deposit"_s;
    QTest::newRow("passwords differ") << typed << u"confirmPassword"_s << u"1234"_s << u"两次密码不一至"_s
                                      << u"系统提示"_s << u"confirmPassword"_s;
}

void CardIssueTest::checksRefuseInOrder()
{
    QFETCH(QString, cardKind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, focus);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    const QSqlDatabase db = env.db();
    env.ctx.cardKind = cardKind;
    // The noTypes and noRanges rows leave out the card type or the number range; every other row
    // has both.
    if (field != u"noTypes"_s)
        addCardType(db);
    if (field != u"noRanges"_s)
        exec(db, u"INSERT INTO CardKHD(khdstart,khdend) VALUES('1000','2000')"_s);
    // A card 1600 whose member is 1700's owner, and a member 1700 with no card of that number.
    test::addMemberCard(db, [&] {
        test::MemberCard c;
        c.cardId = u"1600"_s;
        c.customerId = u"1700"_s;
        return c;
    }());
    if (field == u"noTypes"_s)
        exec(db, u"DELETE FROM RebateInfo"_s);
    // Counts are taken after seeding, so the checks below can see that nothing was added.
    const int cards = count(db, u"CardInfo"_s);
    const int members = count(db, u"CustomerInfo"_s);

    SimulatedReader sim(cardKind);
    // Blank card images are placed for the chip kinds; the 磁条卡 kind has none.
    if (cardKind == u"IC4442"_s)
        cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    else if (cardKind == u"M1卡"_s)
        cardimage::placeMifare(sim.folder(), cardimage::blankMifare());
    // Both image files are read, whichever of them exists, so a write to either one is detected
    // afterwards.
    const QByteArray cardBefore =
        cardimage::readFile(sim.folder() + u"/card.4442"_s) + cardimage::readFile(sim.folder() + u"/card.m1"_s);

    CardIssueInput in = issueInput();
    in.sendSms = true;
    in.smsText = u"短信"_s;
    // For cardNo, noTypes and noRanges, a non-null value replaces the card number, and a null one
    // keeps 1500.
    if (field == u"cardNo"_s || field == u"noTypes"_s || field == u"noRanges"_s) {
        if (!value.isNull())
            in.cardNo = value;
    } else if (field == u"notes"_s)
        in.notes = value;
    else if (field == u"smsText"_s)
        in.smsText = value;
    else if (field == u"amount"_s)
        in.amount = value.toDouble();
    else if (field == u"giftAmount"_s)
        in.giftAmount = value.toDouble();
    else if (field == u"deposit"_s)
        in.deposit = value.toDouble();
    else if (field == u"confirmPassword"_s)
        in.confirmPassword = value;

    test::ScriptedPrompter p;
    // The Outcome tests false on a refusal and names the field to focus.
    const Outcome out = issueCard(env.ctx, p, sim.reader, in);
    QVERIFY(!out);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, caption);
    // Only an existing card clears the number field, and only a taken member number selects it; no
    // refusal closes the window.
    QCOMPARE(in.clearCardNo, message == u"卡号已经存在,请重新输入."_s);
    QCOMPARE(in.selectCardNo, message == u"用其它卡号试试"_s);
    QVERIFY(!in.closeWindow);
    // The counts still match the seeded rows, and the issue's other tables stay empty.
    QCOMPARE(count(db, u"CardInfo"_s), cards);
    QCOMPARE(count(db, u"CustomerInfo"_s), members);
    QCOMPARE(count(db, u"CardBill"_s) + count(db, u"OpLog"_s) + count(db, u"ywy"_s), 0);
    // Nothing was written onto the card either.
    QCOMPARE(cardimage::readFile(sim.folder() + u"/card.4442"_s) + cardimage::readFile(sim.folder() + u"/card.m1"_s),
             cardBefore);
}

void CardIssueTest::rangeComparesNumbersOfTheRangeLength_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("inside") << u"1500"_s << true;
    QTest::newRow("lower bound") << u"1000"_s << false;
    QTest::newRow("upper bound") << u"2000"_s << false;
    // 15 and 15000 fall between 1000 and 2000 when compared as text, but their length differs from
    // the range's four characters, so they are refused.
    QTest::newRow("shorter, between as text") << u"15"_s << false;
    QTest::newRow("longer, between as text") << u"15000"_s << false;
    // Any one range is enough; 800005 lies inside 800000–899999.
    QTest::newRow("second range") << u"800005"_s << true;
}

void CardIssueTest::rangeComparesNumbersOfTheRangeLength()
{
    QFETCH(QString, cardNo);
    QFETCH(bool, allowed);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    // Checked before any range exists.
    QVERIFY(cardissue::numberAllowed(env.db(), cardNo)); // no ranges: every number passes
    exec(env.db(), u"INSERT INTO CardKHD(khdstart,khdend) VALUES('1000','2000'),('800000','899999')"_s);
    QCOMPARE(cardissue::numberAllowed(env.db(), cardNo), allowed);
}

void CardIssueTest::emptyMobileQuestion()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCardType(env.db());
    test::SimulatedCardReader noReader;
    CardIssueInput in = issueInput();
    in.sendSms = true;
    in.mobile.clear();
    test::ScriptedPrompter p;
    // Answering no to the empty-mobile question cancels the issue and moves focus to the mobile
    // field without writing anything.
    p.answers = {false};
    const Outcome out = issueCard(env.ctx, p, noReader.reader, in);
    QCOMPARE(out.focus, u"mobile"_s);
    QCOMPARE(p.texts(), QStringList{u"手机号码为空，不能短信通知，是否确定?"_s});
    QVERIFY(p.entries.first().question);
    QCOMPARE(count(env.db(), u"CardInfo"_s), 0);

    // The same input is issued again, and a yes lets it go on to success.
    p.clear();
    p.answers = {true};
    QVERIFY(issueCard(env.ctx, p, noReader.reader, in));
    QCOMPARE(p.texts(), QStringList({u"手机号码为空，不能短信通知，是否确定?"_s, u"发卡成功"_s}));
}

void CardIssueTest::numberWrittenOntoTheCard_data()
{
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<QString>("cardNo");
    QTest::newRow("SLE4442, 11 characters") << u"IC4442"_s << u"12345678901"_s;
    QTest::newRow("Mifare, 14 characters") << u"M1卡"_s << u"12345678901234"_s;
}

void CardIssueTest::numberWrittenOntoTheCard()
{
    QFETCH(QString, cardKind);
    QFETCH(QString, cardNo);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    env.ctx.cardKind = cardKind;
    addCardType(env.db());
    SimulatedReader sim(cardKind);
    const bool contact = cardKind == u"IC4442"_s;
    if (contact)
        cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    else
        cardimage::placeMifare(sim.folder(), cardimage::blankMifare());

    // The spaces around the number show that the trimmed number is what goes onto the card.
    CardIssueInput in = issueInput(u" "_s + cardNo + u" "_s);
    test::ScriptedPrompter p;
    QVERIFY(issueCard(env.ctx, p, sim.reader, in));
    QCOMPARE(p.texts(), QStringList{u"发卡成功"_s});
    if (contact) {
        const QByteArray card = cardimage::sle4442OnReader(sim.folder());
        // The card must hold byte 0x13 at address 33 and, from address 35, the number followed by
        // F:; 11 digits plus those two characters fill the 13 bytes read.
        QCOMPARE(cardimage::sle4442Memory(card, 33, 1), QByteArray::fromHex("13"));
        QCOMPARE(cardimage::sle4442Memory(card, 35, 13), cardNo.toLatin1() + "F:");
    } else {
        const QByteArray block = cardimage::mifareBlock(cardimage::mifareOnReader(sim.folder()), 36);
        // Block 36 holds the text 14 followed by the 14-character number.
        QCOMPARE(block, "14" + cardNo.toLatin1());
    }
    // The database holds the trimmed number, the same one written to the card.
    QCOMPARE(scalar(env.db(), u"SELECT CardID FROM CardInfo"_s).toString(), cardNo);
}

void CardIssueTest::cardFailureWritesNothing_data()
{
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<QByteArray>("card"); // empty: no card on the reader
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pullAt"); // the card is taken away before this write call; 0 never
    QTest::newRow("SLE4442: no reader") << u"IC4442"_s << QByteArray() << true
                                        << u"读卡设备不存在,或设备连接的端口不正确。"_s << u"提示"_s << 0;
    QTest::newRow("SLE4442: wrong security code")
        << u"IC4442"_s << cardimage::blankSle4442(QByteArray::fromHex("123456")) << false << u"请正确插卡。"_s
        << u"系统提示"_s << 0;
    QTest::newRow("SLE4442: card taken away while written")
        << u"IC4442"_s << cardimage::blankSle4442() << false << u"卡操作错误。"_s << u"提示"_s << 2;
    QTest::newRow("Mifare: no card") << u"M1卡"_s << QByteArray() << false << u"寻卡操作失败。"_s << u"提示"_s << 0;
    QTest::newRow("Mifare: other key") << u"M1卡"_s << cardimage::blankMifare(QByteArray::fromHex("010203040506"))
                                       << false << u"请正确刷卡....。"_s << u"提示"_s << 0;
    QTest::newRow("Mifare: card taken away while written")
        << u"M1卡"_s << cardimage::blankMifare() << false << u"卡操作错误。"_s << u"提示"_s << 1;
}

void CardIssueTest::cardFailureWritesNothing()
{
    QFETCH(QString, cardKind);
    QFETCH(QByteArray, card);
    QFETCH(bool, unplugged);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, pullAt);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    env.ctx.cardKind = cardKind;
    addCardType(env.db());
    std::unique_ptr<SimulatedReader> sim;
    if (unplugged) {
        // unplug() has to come before openCardReader, which SimulatedReader calls in its
        // constructor, so this case builds its reader by hand.
        test::SimulatedCardReader bare;
        bare.unplug();
        bare.reader.cardKey = u"FFFFFF"_s;
        openCardReader(cardKind, bare.reader);
        test::ScriptedPrompter p;
        CardIssueInput in = issueInput();
        // An unplugged reader refuses the issue with focus on the card number.
        QCOMPARE(issueCard(env.ctx, p, bare.reader, in).focus, u"cardNo"_s);
        QCOMPARE(p.texts(), QStringList{message});
        QCOMPARE(p.entries.first().caption, caption);
        verifyNothingWritten(env.db());
        return;
    }
    sim = std::make_unique<SimulatedReader>(cardKind);
    // An empty image leaves the reader with no card on it.
    if (!card.isEmpty())
        QVERIFY(cardKind == u"IC4442"_s ? cardimage::placeSle4442(sim->folder(), card)
                                        : cardimage::placeMifare(sim->folder(), card));
    sim->pullCardAtWrite(pullAt);
    test::ScriptedPrompter p;
    CardIssueInput in = issueInput();
    const Outcome out = issueCard(env.ctx, p, sim->reader, in);
    QVERIFY(!out);
    QVERIFY(!in.closeWindow);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, caption);
    verifyNothingWritten(env.db());
}

void CardIssueTest::databaseFailureRollsEverythingBack()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    const QSqlDatabase db = env.db();
    addCardType(db);
    // Every INSERT into CardInfo fails; the checks below show that no row of the issue survives,
    // whichever of them was written first.
    test::failWrites(db, u"CardInfo"_s, u"INSERT"_s);
    test::SimulatedCardReader noReader;
    test::ScriptedPrompter p;
    CardIssueInput in = issueInput();
    const Outcome out = issueCard(env.ctx, p, noReader.reader, in);
    QVERIFY(!out);
    // Unlike a refused check, a database failure closes the window.
    QVERIFY(in.closeWindow);
    QCOMPARE(p.texts(), QStringList{u"发卡操作失败,请查看日期格式是否为 YYYY-MM-DD"_s});
    for (const QString &t : {u"CardInfo"_s, u"CustomerInfo"_s, u"CardBill"_s, u"ywy"_s})
        QVERIFY2(count(db, t) == 0, qPrintable(t));
    // The failure itself is still logged, as one OpLog row with the result 失败.
    QCOMPARE(count(db, u"OpLog"_s), 1);
    const QSqlRecord log = row(db, u"SELECT * FROM OpLog"_s);
    QCOMPARE(log.value(u"Result"_s).toString(), u"失败"_s);
    QCOMPARE(log.value(u"PurviewID"_s).toInt(), 1010);
    QCOMPARE(log.value(u"Description"_s).toString(),
             u"发卡失败.会员身份证号[330102199001011234],卡号[1500]充值金额:100.00"_s);
}

void CardIssueTest::printsReceipt_data()
{
    QTest::addColumn<QString>("by1");
    QTest::addColumn<QString>("by2");
    QTest::addColumn<QStringList>("body");
    const QStringList head{u"会员卡号:1500"_s, u"会员姓名:王芳"_s, u"卡的类型:金卡"_s};
    const QStringList tail{u"操 作 员:9999"_s, u"发卡时间：2026/12/13 10:00:00"_s};
    // by1 and by2 set to 2 print the amount, gift, total and points lines.
    QTest::newRow("amounts and points") << u"2"_s << u"2"_s
                                        << head +
                                               QStringList{u"发卡金额:100.00"_s, u"赠送金额:20.50"_s,
                                                           u"可用总额:120.5"_s, u"赠送积分:50"_s} +
                                               tail;
    // Set to 1 they print only the total, 100 + 20.50 = 120.5, shown without trailing zeros.
    QTest::newRow("total only") << u"1"_s << u"1"_s << head + QStringList{u"可用总额:120.5"_s} + tail;
}

void CardIssueTest::printsReceipt()
{
    QFETCH(QString, by1);
    QFETCH(QString, by2);
    QFETCH(QStringList, body);
    // Waiting for idle and clearing the jobs keeps receipts from earlier rows out of this row's
    // check.
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    m_cups.clearJobs();
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCardType(env.db());
    // IsPrint '2' turns the receipt on, and con routes it to the test queue.
    exec(env.db(),
         u"UPDATE PrintSetPos SET IsPrint='2',NumPrint='1',TitlePrint1='发卡',TitlePrint2='',FootPrint1='',"
         "FootPrint2='',xyhs=0,by1=:b1,by2=:b2,con=:q WHERE PID='Fcard'"_s,
         {{u":b1"_s, by1}, {u":b2"_s, by2}, {u":q"_s, kQueue}});
    test::SimulatedCardReader noReader;
    test::ScriptedPrompter p;
    CardIssueInput in = issueInput();
    QVERIFY(issueCard(env.ctx, p, noReader.reader, in));
    QVERIFY2(m_cups.waitForJobs(kQueue, 1), qPrintable(m_cups.error()));
    // The receipt is raw GBK text with CRLF line ends: a first line holding one space, the title,
    // a 29-dash rule, the body lines and a closing rule.
    QByteArray expected = " \r\n" + gbk::encode(u"发卡"_s) + "\r\n" + QByteArray(29, '-') + "\r\n";
    for (const QString &line : body)
        expected += gbk::encode(line) + "\r\n";
    expected += QByteArray(29, '-') + "\r\n";
    QCOMPARE(m_cups.jobs(kQueue).first(), expected);

    // Not ticked: no receipt.
    exec(env.db(), u"UPDATE PrintSetPos SET IsPrint='1' WHERE PID='Fcard'"_s);
    CardIssueInput second = issueInput(u"1501"_s);
    QVERIFY(issueCard(env.ctx, p, noReader.reader, second));
    // Waiting for idle makes sure that any second job would already have arrived before counting.
    QVERIFY(m_cups.waitIdle());
    QCOMPARE(m_cups.jobs(kQueue).size(), 1);
}

void CardIssueTest::smsText()
{
    SmsTemplate t{u"Fcardsms"_s, true, u"尊敬的"_s, u"X"_s, u",欢迎!"_s};
    // The amount shown is 100 + 20.5 = 120.5, and 女 puts 女士 after the name.
    QCOMPARE(cardsms::issueText(t, u"王芳"_s, u"女"_s, u"1500"_s, 100, 20.5, u"50"_s),
             u"尊敬的王芳女士,卡号:1500,金额:120.5,积分:50,欢迎!"_s);
    // 男 gives 先生, and a zero gift leaves the amount at 100.
    QCOMPARE(cardsms::issueText(t, u"李明"_s, u"男"_s, u"1501"_s, 100, 0, u"0"_s),
             u"尊敬的李明先生,卡号:1501,金额:100,积分:0,欢迎!"_s);
    // "操作后" is the main account: the gift only when it goes into it (hbje 1).
    QCOMPARE(cardsms::rechargeText(t, u"1500"_s, u"12.30"_s, 12.3, u"100.00"_s, 100, u"0.50"_s, 0.5, true),
             u"尊敬的X卡号:1500,操作前:12.30,增加:100.00,赠送:0.50,操作后:112.8,欢迎!"_s);
    // Merged: 12.3 + 100 + 0.5 = 112.8 in the line above. Apart: 12.3 + 100 = 112.3.
    QCOMPARE(cardsms::rechargeText(t, u"1500"_s, u"12.30"_s, 12.3, u"100.00"_s, 100, u"0.50"_s, 0.5, false),
             u"尊敬的X卡号:1500,操作前:12.30,增加:100.00,赠送:0.50,操作后:112.3,欢迎!"_s);
}

void CardIssueTest::sendsSms_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<bool>("failDb");
    QTest::addColumn<bool>("sent");
    // Only an 11-character mobile number gets a message; 10 or 12 characters are skipped without a
    // notice.
    QTest::newRow("ticked, 11 characters") << true << u"13812345678"_s << false << true;
    QTest::newRow("10 characters") << true << u"1381234567"_s << false << false;
    QTest::newRow("12 characters") << true << u"138123456789"_s << false << false;
    QTest::newRow("not ticked") << false << u"13812345678"_s << false << false;
    // A failed issue sends nothing.
    QTest::newRow("failed operation") << true << u"13812345678"_s << true << false;
}

void CardIssueTest::sendsSms()
{
    QFETCH(bool, ticked);
    QFETCH(QString, mobile);
    QFETCH(bool, failDb);
    QFETCH(bool, sent);
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    addCardType(env.db());
    if (failDb)
        test::failWrites(env.db(), u"CardInfo"_s, u"INSERT"_s, u"x"_s);
    test::LoopbackHttpServer server;
    pointSmsAt(env.ctx, server);
    env.ctx.smsAccount = u"shop"_s;
    // The ampersand in the password checks that it is percent-encoded as %26 in the request.
    env.ctx.smsPassword = u"p&w"_s;
    test::SimulatedCardReader noReader;
    test::ScriptedPrompter p;
    CardIssueInput in = issueInput();
    in.sendSms = ticked;
    in.mobile = mobile;
    in.smsText = u"尊敬的王芳女士,卡号:1500 & 欢迎"_s;
    QStringList notices;
    // The callback receives a progress text while sending and an empty text once done.
    in.notice = [&](const QString &text) { notices << text; };
    // The outcome is not checked here; the prompter's last text tells success from failure.
    issueCard(env.ctx, p, noReader.reader, in);
    QCOMPARE(server.requests.size(), sent ? 1 : 0);
    QCOMPARE(p.lastText(), failDb ? u"发卡操作失败,请查看日期格式是否为 YYYY-MM-DD"_s : u"发卡成功"_s);
    if (!sent) {
        QVERIFY(notices.isEmpty());
        return;
    }
    QCOMPARE(notices, QStringList({u"正在发送短信，请稍等......"_s, QString()}));
    const QByteArray target = server.requests.first().target;
    // Account, password and number travel as the parameters zh, mm and hm in the request target,
    // even though the request is a POST.
    QVERIFY2(target.startsWith("/smsComputer/smsComputersend.asp?zh=shop&mm=p%26w&hm=13812345678&"),
             target.constData());
    // The message is GBK and percent-encoded, with its ampersand escaped so it cannot split the
    // parameters.
    QVERIFY2(target.contains(gatewayText(in.smsText)), target.constData());
    QCOMPARE(server.requests.first().method, QByteArray("POST"));
}

QTEST_GUILESS_MAIN(CardIssueTest)
#include "test_card_issue.moc"
