/*
 * End-to-end tests for receipt printing against a private CUPS scheduler that is started once for
 * the whole case and has a raw queue whose jobs are read back byte for byte. Each printing test
 * builds a fresh TestEnv whose context shares one CupsSpooler. It writes a template into
 * PrintSetPos, triggers printReceipt, CardInfoReceipt::print or a CommandComposer, then compares
 * the spooled bytes and the messages a ScriptedPrompter recorded. init waits for idle and clears
 * jobs before every test, so counts only see that test's output. The formatting, encoding and
 * settings helpers are checked without spooling.
 */
#include "fixtures/private_cups.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/text_format.h"
#include "devices/cups/cups_spooler.h"
#include "notify/card_info_receipt.h"
#include "notify/command_composer.h"
#include "notify/pos_settings.h"
#include "notify/receipt_printer.h"
#include "notify/receipt_settings.h"

#include <QElapsedTimer>

using namespace hy;

namespace {

// Raw queue added in initTestCase. Jobs sent to it keep their bytes, so tests compare exact
// output.
const QString kQueue = QStringLiteral("Receipt");
// Rule line printed above and below a receipt body: 29 dashes followed by CR LF.
const QByteArray kRule = QByteArray(29, '-') + "\r\n";
// One feed line as it appears in spooled bytes: eight spaces then CR LF, repeated once per xyhs.
const QByteArray kFeed = "        \r\n";
// GBK bytes written out, so that the encoding itself is checked too.
const QByteArray kHuanYing = "\xbb\xb6\xd3\xad"; // 欢迎
const QByteArray kZhong = "\xd6\xd0";            // 中

// Builds raw bytes from ints. Each value is narrowed to char, so 214 becomes the byte 0xD6, which
// lets the tables list bytes as plain numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Values for one PrintSetPos template row. Member order matters because the tables use positional
// init (titles, footers, xyhs, copies) as well as designated init. Defaults give one copy to the
// raw queue with no titles, footers or feed lines.
struct Row {
    QString title1 = {}, title2 = {}, foot1 = {}, foot2 = {};
    int xyhs = 0;
    QString copies = QStringLiteral("1");
    QString printer = kQueue;
};

// Overwrites the template of pid with r. Being an UPDATE, it only affects a row the test database
// already holds. Copies go into NumPrint as text so that non-numbers can be tried, and the printer
// name goes into con.
void setTemplate(const QSqlDatabase &db, const QString &pid, const Row &r)
{
    exec(db,
         QStringLiteral("UPDATE PrintSetPos SET TitlePrint1=:t1,TitlePrint2=:t2,FootPrint1=:f1,FootPrint2=:f2,"
                        "xyhs=:x,NumPrint=:n,con=:con WHERE PID=:pid"),
         {{QStringLiteral(":t1"), r.title1},
          {QStringLiteral(":t2"), r.title2},
          {QStringLiteral(":f1"), r.foot1},
          {QStringLiteral(":f2"), r.foot2},
          {QStringLiteral(":x"), r.xyhs},
          {QStringLiteral(":n"), r.copies},
          {QStringLiteral(":con"), r.printer},
          {QStringLiteral(":pid"), pid}});
}

} // namespace

// Lets Row serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Row)

class ReceiptPrintingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void printsFramedReceipt_data();
    void printsFramedReceipt();
    void unreachablePrinterIsReported_data();
    void unreachablePrinterIsReported();
    void schedulerDownIsReported();
    void templateReadFailureIsShown();
    void cardInfoReceipt_data();
    void cardInfoReceipt();
    void saleItemLine_data();
    void saleItemLine();

    void encodeText_data();
    void encodeText();
    void encodeCommandString_data();
    void encodeCommandString();
    void commandReceiptGoesOutAsOneJob();
    void malformedCommandAbandonsReceipt();
    void posSettings_data();
    void posSettings();

    void settingsSaveAndLoad();
    void settingsOptionTicks_data();
    void settingsOptionTicks();
    void settingsSaveFailureIsShown();
    void printerList();

private:
    // Lives from initTestCase to cleanupTestCase and is shared by every test, which is why init
    // clears its jobs.
    test::PrivateCups m_cups;
    // Shared by m_ctx and every TestEnv context, so all tests spool through one client to the
    // private scheduler.
    std::shared_ptr<CupsSpooler> m_spooler = std::make_shared<CupsSpooler>();
    AppContext m_ctx; // for the tests that need no database
};

void ReceiptPrintingTest::initTestCase()
{
    QElapsedTimer t;
    t.start();
    // A failure here stops the whole run, since no test can spool without the scheduler and its
    // queue.
    QVERIFY2(m_cups.start(), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.addRawQueue(kQueue), qPrintable(m_cups.error()));
    m_ctx.setSpooler(m_spooler);
    qInfo("private cupsd ready in %lld ms", static_cast<long long>(t.elapsed()));
}

void ReceiptPrintingTest::cleanupTestCase()
{
    m_cups.stop();
}

void ReceiptPrintingTest::init()
{
    // Waits for the previous test's jobs to finish before clearing, so a late job cannot land in
    // the next test's count.
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    m_cups.clearJobs();
}

void ReceiptPrintingTest::printsFramedReceipt_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("jobs");

    const QStringList body{QStringLiteral("A"), QStringLiteral("中")};
    const QByteArray bodyBytes = "A\r\n" + kZhong + "\r\n";

    // Minimum frame: a line holding one space, a rule, each body line ending in CR LF, and a rule.
    // Empty titles and footers add no lines.
    QTest::newRow("empty titles and footers") << Row{} << body << " \r\n" + kRule + bodyBytes + kRule << 1;
    // Titles sit between the space line and the first rule, footers follow the second rule, then
    // one kFeed per xyhs. Two copies give two identical jobs, and 欢迎 must arrive as its GBK bytes.
    QTest::newRow("titles, footers, three feed lines, two copies")
        << Row{QStringLiteral("欢迎"), QStringLiteral("T2"), QStringLiteral("F1"), QStringLiteral("F2"), 3,
               QStringLiteral("2")}
        << body
        << " \r\n" + kHuanYing + "\r\nT2\r\n" + kRule + bodyBytes + kRule + "F1\r\nF2\r\n" + kFeed + kFeed + kFeed << 2;
    // Only non-empty titles and footers get lines. A negative xyhs gives no feed lines, the same
    // as the zero in the first row.
    QTest::newRow("second title and footer only, negative feed")
        << Row{{}, QStringLiteral("T2"), {}, QStringLiteral("F2"), -1} << body
        << " \r\nT2\r\n" + kRule + bodyBytes + kRule + "F2\r\n"
        << 1;
    // A body line of 29 dashes goes out unchanged, so it is indistinguishable from the frame's
    // rules.
    QTest::newRow("rule lines inside the body")
        << Row{} << QStringList{QStringLiteral("x"), QString(29, u'-'), QStringLiteral("y")}
        << " \r\n" + kRule + "x\r\n" + kRule + "y\r\n" + kRule << 1;
    // The stored printer name is trimmed before spooling.
    QTest::newRow("printer name with blanks")
        << Row{.printer = QStringLiteral("  Receipt  ")} << body << " \r\n" + kRule + bodyBytes + kRule << 1;
    // Zero, negative or unparsable copies print nothing and show no message, since the test also
    // requires an empty prompter.
    QTest::newRow("no copies") << Row{.copies = QStringLiteral("0")} << body << QByteArray() << 0;
    QTest::newRow("negative copies") << Row{.copies = QStringLiteral("-1")} << body << QByteArray() << 0;
    QTest::newRow("copies not a number") << Row{.copies = QStringLiteral("abc")} << body << QByteArray() << 0;
}

void ReceiptPrintingTest::printsFramedReceipt()
{
    QFETCH(Row, row);
    QFETCH(QStringList, body);
    QFETCH(QByteArray, expected);
    QFETCH(int, jobs);

    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    setTemplate(env.db(), QStringLiteral("Consume"), row);

    printReceipt(env.ctx, prompter, QStringLiteral("Consume"), body);

    // Waits for the expected count first and then for idle, so the comparison sees every job the
    // scheduler accepted.
    QVERIFY2(m_cups.waitForJobs(kQueue, jobs), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    const QList<QByteArray> received = m_cups.jobs(kQueue);
    QCOMPARE(received.size(), jobs);
    // Every copy must carry the same bytes.
    for (const QByteArray &job : received)
        QCOMPARE(job, expected);
    QCOMPARE(prompter.texts(), QStringList());
}

void ReceiptPrintingTest::unreachablePrinterIsReported_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("copies");
    QTest::addColumn<int>("messages");

    // Each copy sent to a missing queue is reported on its own, so two copies give two messages.
    QTest::newRow("unknown printer, each copy tried") << QStringLiteral("NoSuchQueue") << QStringLiteral("2") << 2;
    // An empty name and a name with path characters get the same connection message as an unknown
    // queue.
    QTest::newRow("no printer chosen") << QString() << QStringLiteral("1") << 1;
    QTest::newRow("name that is no queue name") << QStringLiteral("Receipt/../x") << QStringLiteral("1") << 1;
}

void ReceiptPrintingTest::unreachablePrinterIsReported()
{
    QFETCH(QString, printer);
    QFETCH(QString, copies);
    QFETCH(int, messages);

    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    setTemplate(env.db(), QStringLiteral("Fcard"), Row{.copies = copies, .printer = printer});

    printReceipt(env.ctx, prompter, QStringLiteral("Fcard"), {QStringLiteral("x")});

    // Every message uses the connection text, the 系统提示 caption and the Information icon, and
    // nothing reaches the real queue.
    QCOMPARE(prompter.entries.size(), messages);
    for (const auto &e : prompter.entries) {
        QCOMPARE(e.text, QStringLiteral("打印机连接不正常"));
        QCOMPARE(e.caption, QStringLiteral("系统提示"));
        QCOMPARE(e.icon, Icon::Information);
    }
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    QCOMPARE(m_cups.jobs(kQueue).size(), 0);
}

void ReceiptPrintingTest::schedulerDownIsReported()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    setTemplate(env.db(), QStringLiteral("Fcard"), Row{});
    // Saved so the real server setting can be put back after the run.
    const QByteArray server = qgetenv("CUPS_SERVER");
    // Points libcups at a socket in the test directory where no scheduler listens.
    // cupsSetServer(nullptr) makes libcups drop its current server and read CUPS_SERVER again.
    qputenv("CUPS_SERVER", env.ctx.path(QStringLiteral("no-scheduler.sock")).toLocal8Bit());
    cupsSetServer(nullptr);

    printReceipt(env.ctx, prompter, QStringLiteral("Fcard"), {QStringLiteral("x")});
    // m_ctx uses the same spooler, so its printer query also goes to the dead socket and must come
    // back empty.
    const QStringList printers = m_ctx.spooler().printerNames();

    // Restores before the comparisons, because a failing QCOMPARE returns early and would leave
    // later tests pointed at the dead socket.
    qputenv("CUPS_SERVER", server);
    cupsSetServer(nullptr);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("打印机连接不正常")});
    QCOMPARE(printers, QStringList());
}

void ReceiptPrintingTest::templateReadFailureIsShown()
{
    // The operation that prints has committed; a receipt failure must not escape into it.
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    // Dropping the table makes the template read fail.
    exec(env.db(), QStringLiteral("DROP TABLE PrintSetPos"));
    printReceipt(env.ctx, prompter, QStringLiteral("Consume"), {QStringLiteral("x")});
    // The failure must show exactly one Error message and send no job.
    QCOMPARE(prompter.entries.size(), 1);
    QCOMPARE(prompter.entries.first().icon, Icon::Error);
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    QCOMPARE(m_cups.jobs(kQueue).size(), 0);
}

void ReceiptPrintingTest::cardInfoReceipt_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<bool>("haveRow");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QByteArray>("expected");

    // Card-issue template with two feed lines and three copies. The card receipt still prints only
    // one copy.
    const Row full{QStringLiteral("欢迎"), QStringLiteral("T2"), QStringLiteral("F1"), QStringLiteral("F2"), 2,
                   QStringLiteral("3")};
    // Card layout: title 1, the seven label:value lines, footer 1, then eight-space feed lines per
    // xyhs, all GBK-encoded. Title 2, footer 2, rules and printReceipt's leading space line do not
    // appear.
    QTest::newRow("frame of title 1, footer 1 and feed lines, one copy")
        << QStringLiteral("8001") << true << full << QString() << 0 << QString()
        << gbk::encode(QStringLiteral("欢迎\r\n会员卡号:8001\r\n会员姓名:张三\r\n卡的类型:金卡\r\n"
                                      "卡的状态:正使用\r\n卡内余额:12.50\r\n可用积分:3\r\n卡有效期:2027-01-31\r\n"
                                      "F1\r\n        \r\n        \r\n"));
    QTest::newRow("no title, footer or feed")
        << QStringLiteral("8001") << true << Row{} << QString() << 0 << QString()
        << gbk::encode(QStringLiteral("会员卡号:8001\r\n会员姓名:张三\r\n卡的类型:金卡\r\n卡的状态:正使用\r\n"
                                      "卡内余额:12.50\r\n可用积分:3\r\n卡有效期:2027-01-31\r\n"));
    // An empty card number is refused with a Warning and returns cardNo as the field to focus.
    // Nothing is spooled.
    QTest::newRow("empty card number") << QString() << true << full << QStringLiteral("卡号为空不能打印卡信息.")
                                       << int(Icon::Warning) << QStringLiteral("cardNo") << QByteArray();
    // A one-character printer name is refused before spooling, with a message different from the
    // unreachable-printer one.
    QTest::newRow("printer name of one character")
        << QStringLiteral("8001") << true << Row{.printer = QStringLiteral("R")} << QStringLiteral("请先小票打印机")
        << int(Icon::Information) << QString() << QByteArray();
    // A missing Fcard row fails with no message and no job.
    QTest::newRow("no template row") << QStringLiteral("8001") << false << full << QString() << 0 << QString()
                                     << QByteArray();
    // A name the scheduler does not know gives the connection message.
    QTest::newRow("unknown printer") << QStringLiteral("8001") << true << Row{.printer = QStringLiteral("NoSuchQueue")}
                                     << QStringLiteral("打印机连接不正常") << int(Icon::Information) << QString()
                                     << QByteArray();
}

void ReceiptPrintingTest::cardInfoReceipt()
{
    QFETCH(QString, cardNo);
    QFETCH(bool, haveRow);
    QFETCH(Row, row);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, focus);
    QFETCH(QByteArray, expected);

    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    setTemplate(env.db(), QStringLiteral("Fcard"), row);
    // setTemplate runs first, so this delete is what leaves the Fcard row absent.
    if (!haveRow)
        exec(env.db(), QStringLiteral("DELETE FROM PrintSetPos WHERE PID='Fcard'"));

    const CardInfoReceipt receipt{cardNo,
                                  QStringLiteral("张三"),
                                  QStringLiteral("金卡"),
                                  QStringLiteral("正使用"),
                                  QStringLiteral("12.50"),
                                  QStringLiteral("3"),
                                  QStringLiteral("2027-01-31")};
    const Outcome out = receipt.print(env.ctx, prompter);

    // ok is true exactly when a job is expected. focus is empty except in the empty-card-number
    // row.
    QCOMPARE(out.ok, !expected.isEmpty());
    QCOMPARE(out.focus, focus);
    if (message.isEmpty()) {
        QCOMPARE(prompter.texts(), QStringList());
    } else {
        QCOMPARE(prompter.texts(), QStringList{message});
        QCOMPARE(prompter.entries.first().caption, QStringLiteral("系统提示"));
        QCOMPARE(int(prompter.entries.first().icon), icon);
    }
    // Waits for a job only when one is expected. The waitIdle after it still lets a stray job show
    // up in the other rows.
    if (!expected.isEmpty())
        QVERIFY2(m_cups.waitForJobs(kQueue, 1), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    QCOMPARE(m_cups.jobs(kQueue), expected.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{expected});
}

void ReceiptPrintingTest::saleItemLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    // The name column is padded by display width, with a Chinese character counting two, so 衬衫 and
    // T恤 reach the quantity at the same column. Quantity/price then fills eleven columns: 2/99.50
    // and 10/5.00 are each followed by four blanks before the amount. Prices show two decimals.
    QTest::newRow("columns line up with the heading") << QStringLiteral("衬衫") << QStringLiteral("2") << 99.5 << 199.0
                                                      << QStringLiteral("衬衫          2/99.50    199.00");
    // Blanks around the name and quantity are trimmed before padding.
    QTest::newRow("blanks trimmed") << QStringLiteral(" T恤 ") << QStringLiteral(" 10 ") << 5.0 << 50.0
                                    << QStringLiteral("T恤           10/5.00    50.00");
    // Parts too long for their column are neither cut nor padded, so the eleven-character
    // 100/1288.00 runs straight into the amount.
    QTest::newRow("long parts are not cut") << QStringLiteral("长款羽绒服外套加厚") << QStringLiteral("100") << 1288.0
                                            << 128800.0 << QStringLiteral("长款羽绒服外套加厚100/1288.00128800.00");
}

void ReceiptPrintingTest::saleItemLine()
{
    QFETCH(QString, name);
    QFETCH(QString, quantity);
    QFETCH(double, price);
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(hy::saleItemLine(name, quantity, price, amount), expected);
}

void ReceiptPrintingTest::encodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Every row opens with 28,38. A switch to plain letters inserts 28,46, and a switch back
    // inserts 28,38 before the GBK bytes of the Chinese run.
    QTest::newRow("letter then Chinese") << QStringLiteral("A中") << bytes({28, 38, 28, 46, 65, 28, 38, 214, 208});
    QTest::newRow("Chinese then letters") << QStringLiteral("中AB") << bytes({28, 38, 214, 208, 28, 46, 65, 66});
    // Even empty text yields the opening pair.
    QTest::newRow("empty") << QString() << bytes({28, 38});
    // 丂 encodes as 0x81 0x40. Its second byte lies in the plain range yet stays inside the Chinese
    // run, so the character is not split.
    QTest::newRow("second byte in the plain range stays whole")
        << QStringLiteral("丂A") << bytes({28, 38, 0x81, 0x40, 28, 46, 65});
    // A tab, which is below the plain range, is emitted after 28,38 like Chinese bytes.
    QTest::newRow("control byte counts as Chinese")
        << QStringLiteral("A\tB") << bytes({28, 38, 28, 46, 65, 28, 38, 9, 28, 46, 66});
}

void ReceiptPrintingTest::encodeText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(CommandComposer::encodeText(text), expected);
}

void ReceiptPrintingTest::encodeCommandString_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("error");

    // Items are comma-separated decimal byte values, and empty items add nothing.
    QTest::newRow("empty items add nothing")
        << QStringLiteral("27,64,,10") << QString() << bytes({27, 64, 10}) << QString();
    // TEXT is replaced by encodeText of the composer's text, prefixes included.
    QTest::newRow("TEXT stands for the current text")
        << QStringLiteral("27,TEXT,10") << QStringLiteral("A中")
        << bytes({27, 28, 38, 28, 46, 65, 28, 38, 214, 208, 10}) << QString();
    // Each value keeps its low eight bits: -1 becomes 255, 256 becomes 0, and 511 becomes 255.
    QTest::newRow("low eight bits") << QStringLiteral("-1,256,511") << QString() << bytes({255, 0, 255}) << QString();
    // An empty command string is valid and yields no bytes.
    QTest::newRow("empty string") << QString() << QString() << QByteArray() << QString();
    // One bad item fails the whole string, names the item in the error text and abandons the
    // composer. Lowercase text and hex forms count as bad items.
    QTest::newRow("not a number") << QStringLiteral("27,x1,10") << QString() << QByteArray()
                                  << QStringLiteral("输入命令格式错误：x1");
    QTest::newRow("TEXT only in capitals")
        << QStringLiteral("text") << QStringLiteral("A") << QByteArray() << QStringLiteral("输入命令格式错误：text");
    QTest::newRow("hexadecimal is refused")
        << QStringLiteral("0x1b") << QString() << QByteArray() << QStringLiteral("输入命令格式错误：0x1b");
}

void ReceiptPrintingTest::encodeCommandString()
{
    QFETCH(QString, commands);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QFETCH(QString, error);

    test::ScriptedPrompter prompter;
    // Uses default settings and the database-less context, since this test only encodes.
    CommandComposer composer(m_ctx, PosSettings{}, prompter);
    composer.setText(text);
    const auto out = composer.encodeCommandString(commands);
    if (error.isEmpty()) {
        QVERIFY(out.has_value());
        QCOMPARE(*out, expected);
        QCOMPARE(prompter.texts(), QStringList());
        QVERIFY(!composer.abandoned());
    } else {
        QVERIFY(!out.has_value());
        QCOMPARE(prompter.texts(), QStringList{error});
        QCOMPARE(prompter.entries.first().caption, QStringLiteral("错误"));
        QCOMPARE(prompter.entries.first().icon, Icon::Error);
        QVERIFY(composer.abandoned());
    }
}

void ReceiptPrintingTest::commandReceiptGoesOutAsOneJob()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    // RowLength=8 makes the rule eight dashes. YS=0 sets the pause to zero.
    env.ctx.setConfig(Config::parse("[Pos]\nRowLength=8\nYS=0\n"));
    // The composer's feed count is read from the Fcard row's xyhs.
    exec(env.db(), QStringLiteral("UPDATE PrintSetPos SET xyhs=2 WHERE PID='Fcard'"));

    test::ScriptedPrompter prompter;
    // The calls go begin, content, end, print, and the bytes from all of them arrive as a single
    // job.
    CommandComposer composer(env.ctx, PosSettings::load(env.ctx), prompter);
    composer.begin();
    composer.sendTextLine(QStringLiteral("交班"));
    composer.sendRule();
    composer.end();
    // The printer name is trimmed, so " Receipt " reaches the raw queue.
    QVERIFY(composer.print(QStringLiteral(" Receipt ")));

    // The expected job holds the begin bytes, then the text line as 28,38 plus GBK and a newline.
    // Next comes the rule as encodeText of eight dashes (opening pair, then the switch to plain)
    // and a newline. Last are the ten newlines that end writes with these settings.
    const QByteArray expected = bytes({27, 64, 27, 50, 25}) + bytes({28, 38}) + "\xbd\xbb\xb0\xe0" + "\n" +
                                bytes({28, 38, 28, 46}) + "--------\n" + QByteArray(10, '\n');
    QVERIFY2(m_cups.waitForJobs(kQueue, 1), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    QCOMPARE(m_cups.jobs(kQueue), QList<QByteArray>{expected});
    QCOMPARE(prompter.texts(), QStringList());
}

void ReceiptPrintingTest::malformedCommandAbandonsReceipt()
{
    test::ScriptedPrompter prompter;
    CommandComposer composer(m_ctx, PosSettings{}, prompter);
    composer.begin();
    // A malformed item makes sendCommand return false and abandons the composer. The later sends
    // are still made.
    QVERIFY(!composer.sendCommand(QStringLiteral("27,6x")));
    composer.sendTextLine(QStringLiteral("A"));
    composer.sendFeed();
    // print refuses an abandoned composer, and the error is shown only once, at the bad command.
    QVERIFY(!composer.print(kQueue));

    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("输入命令格式错误：6x")});
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    QCOMPARE(m_cups.jobs(kQueue).size(), 0);
}

void ReceiptPrintingTest::posSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("rowLength");
    QTest::addColumn<QString>("portName");

    // Without a config: port 4, a 200 ms pause, 32-character rows and the port name COM5.
    QTest::newRow("no file") << QByteArray() << 4 << 200 << 32 << QStringLiteral("COM5");
    // Port, YS (the pause) and RowLength come from the [Pos] section.
    QTest::newRow("values given") << QByteArray("[Pos]\nPort=9\nYS=50\nRowLength=42\n") << 9 << 50 << 42
                                  << QStringLiteral("LTP5");
    // An unparsable YS gives 100 ms, not the 200 ms used when the key is absent.
    QTest::newRow("pause not a number") << QByteArray("[Pos]\nYS=abc\n") << 4 << 100 << 32 << QStringLiteral("COM5");
    // Port 10 is kept as given but maps to no port name.
    QTest::newRow("port out of range") << QByteArray("[Pos]\nPort=10\n") << 10 << 200 << 32 << QString();
}

void ReceiptPrintingTest::posSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(int, pauseMs);
    QFETCH(int, rowLength);
    QFETCH(QString, portName);

    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    env.ctx.setConfig(Config::parse(ini));
    // feedRepeats comes from the Fcard row's xyhs, not from the config.
    exec(env.db(), QStringLiteral("UPDATE PrintSetPos SET xyhs=5 WHERE PID='Fcard'"));
    const PosSettings s = PosSettings::load(env.ctx);
    QCOMPARE(s.port, port);
    QCOMPARE(s.pauseMs, pauseMs);
    QCOMPARE(s.rowLength, rowLength);
    QCOMPARE(s.portName(), portName);
    QCOMPARE(s.feedRepeats, 5);
}

void ReceiptPrintingTest::settingsSaveAndLoad()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    const QSqlDatabase db = env.db();
    // Marks the sale row's display options, so the test can see that save leaves them alone.
    exec(db, QStringLiteral("UPDATE PrintSetPos SET by1='x',by2='y' WHERE PID='Consume'"));

    ReceiptSettings s;
    s.printer = kQueue;
    s.feedLines = 4;
    // Each section is autoPrint, copies, title 1, title 2, footer 1, footer 2, option 1, option 2.
    // The quotes in title 2 check that values are stored verbatim.
    s.issue = {true,
               QStringLiteral("2"),
               QStringLiteral("欢迎光临"),
               QStringLiteral("O'Neil's \"店\""),
               QStringLiteral("谢谢"),
               QString(),
               false,
               true};
    s.recharge = {false, QStringLiteral("1"), QStringLiteral("充值"), QString(), QString(), QStringLiteral("F2"), true,
                  false};
    s.sale = {true,
              QStringLiteral("3"),
              QStringLiteral("消费"),
              QStringLiteral("T2"),
              QStringLiteral("F1"),
              QStringLiteral("F2"),
              false,
              false};

    const Outcome out = ReceiptSettings::save(env.ctx, prompter, s);
    QVERIFY(out.ok);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("小票打印信息设置成功.")});
    QCOMPARE(prompter.entries.first().icon, Icon::Information);

    // Rows come back ordered by PID: Addmoney (recharge), Consume (sale), Fcard (issue).
    QSqlQuery q = exec(db, QStringLiteral("SELECT PID,IsPrint,NumPrint,TitlePrint1,TitlePrint2,FootPrint1,FootPrint2,"
                                          "by1,by2,xyhs,con FROM PrintSetPos ORDER BY PID"));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 11; ++i)
            cells << q.value(i).toString();
        rows << cells.join(u'|');
    }
    // Booleans are stored as 2 for true and 1 for false. Printer and feed lines go into every row,
    // and the sale row keeps x and y in by1 and by2.
    QCOMPARE(rows, (QStringList{QStringLiteral("Addmoney|1|1|充值|||F2|2|1|4|Receipt"),
                                QStringLiteral("Consume|2|3|消费|T2|F1|F2|x|y|4|Receipt"),
                                QStringLiteral("Fcard|2|2|欢迎光临|O'Neil's \"店\"|谢谢||1|2|4|Receipt")}));

    // Loading maps the stored values back to the same flags and texts.
    const ReceiptSettings back = ReceiptSettings::load(db);
    QCOMPARE(back.printer, kQueue);
    QCOMPARE(back.feedLines, 4);
    QCOMPARE(back.issue.title2, s.issue.title2);
    QCOMPARE(back.issue.autoPrint, true);
    QCOMPARE(back.issue.option1, false);
    QCOMPARE(back.recharge.autoPrint, false);
    QCOMPARE(back.recharge.option1, true);
    QCOMPARE(back.recharge.option2, false);
    QCOMPARE(back.sale.copies, QStringLiteral("3"));

    // A template row that went missing is created by the save, not skipped.
    exec(db, QStringLiteral("DELETE FROM PrintSetPos WHERE PID='Addmoney'"));
    prompter.clear();
    QVERIFY(ReceiptSettings::save(env.ctx, prompter, s).ok);
    QCOMPARE(scalar(db, QStringLiteral("SELECT TitlePrint1 FROM PrintSetPos WHERE PID='Addmoney'")).toString(),
             QStringLiteral("充值"));
    // A count of three shows the recreated row did not bring a duplicate.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM PrintSetPos")).toInt(), 3);
}

void ReceiptPrintingTest::settingsOptionTicks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("autoPrint");

    // Options are off only for exactly 1 and on for anything else, empty included. autoPrint is on
    // only for 2.
    QTest::newRow("1 is off") << QStringLiteral("1") << false << false;
    QTest::newRow("2 is on") << QStringLiteral("2") << true << true;
    QTest::newRow("empty ticks the option only") << QString() << true << false;
    QTest::newRow("other values tick the option only") << QStringLiteral("0") << true << false;
}

void ReceiptPrintingTest::settingsOptionTicks()
{
    QFETCH(QString, stored);
    QFETCH(bool, ticked);
    QFETCH(bool, autoPrint);

    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    // The same value goes into both options and IsPrint of the recharge row.
    exec(env.db(), QStringLiteral("UPDATE PrintSetPos SET by1=:v,by2=:v2,IsPrint=:v3 WHERE PID='Addmoney'"),
         {{QStringLiteral(":v"), stored}, {QStringLiteral(":v2"), stored}, {QStringLiteral(":v3"), stored}});
    const ReceiptSettings s = ReceiptSettings::load(env.db());
    QCOMPARE(s.recharge.option1, ticked);
    QCOMPARE(s.recharge.option2, ticked);
    QCOMPARE(s.recharge.autoPrint, autoPrint);
}

void ReceiptPrintingTest::settingsSaveFailureIsShown()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::ScriptedPrompter prompter;
    // With the table gone, the save must fail with one Error message and never show the success
    // text.
    exec(env.db(), QStringLiteral("DROP TABLE PrintSetPos"));
    ReceiptSettings s;
    const Outcome out = ReceiptSettings::save(env.ctx, prompter, s);
    QVERIFY(!out.ok);
    QCOMPARE(prompter.entries.size(), 1);
    QCOMPARE(prompter.entries.first().icon, Icon::Error);
    QVERIFY(prompter.lastText() != QStringLiteral("小票打印信息设置成功."));
}

void ReceiptPrintingTest::printerList()
{
    // Making a second queue the default checks that the spooler reports the scheduler's default
    // rather than the first queue it finds.
    QVERIFY2(m_cups.addRawQueue(QStringLiteral("Second")), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.setDefault(QStringLiteral("Second")), qPrintable(m_cups.error()));

    const QStringList names = m_ctx.spooler().printerNames();
    QVERIFY2(names.contains(kQueue) && names.contains(QStringLiteral("Second")), qPrintable(names.join(u',')));
    QCOMPARE(m_ctx.spooler().defaultPrinterName(), QStringLiteral("Second"));

    // After removal, the next query no longer lists the queue, so the name list follows the
    // scheduler's current state.
    QVERIFY2(m_cups.removeQueue(QStringLiteral("Second")), qPrintable(m_cups.error()));
    QVERIFY(!m_ctx.spooler().printerNames().contains(QStringLiteral("Second")));
}

QTEST_GUILESS_MAIN(ReceiptPrintingTest)
#include "test_receipt_printing.moc"
