/*
 * Tests CallerId over three kinds of device: none, a simulated box backed by a calls file in a
 * folder, and the device named in config.ini. ring() writes a call for a line into the calls file.
 * Each poll() returns at most one number: when two lines ring before a pass, the higher line's
 * number is kept. A line's second call arrives on the next pass, and an "ERROR" reply ends the
 * pass at that line.
 */
#include "devices/caller_id.h"
#include "devices/no_caller_id.h"
#include "devices/simulated_caller_id.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

using Calls = QList<std::pair<int, QString>>; // (telephone line, number or "ERROR")
using Passes = QList<std::optional<QString>>;

class CallerIdTest : public QObject {
    Q_OBJECT
private slots:
    void noBox();
    void polling_data();
    void polling();
    void callsWrittenWhilePolling();
    void configuredBox_data();
    void configuredBox();
};

// A box that cannot open reports zero lines and never yields a number, whether it is NoCallerId or
// a simulated box whose folder is missing.
void CallerIdTest::noBox()
{
    CallerId callerId(std::make_unique<NoCallerId>());
    QCOMPARE(callerId.device().init(), 0);
    QVERIFY(!callerId.open());
    QCOMPARE(callerId.lineCount(), 0);
    QVERIFY(!callerId.poll().has_value());

    // A simulated box whose folder is missing is no box either.
    CallerId missing(std::make_unique<SimulatedCallerId>(u"/nonexistent/callerid"_s, 4));
    QVERIFY(!missing.open());
    QVERIFY(!missing.poll().has_value());
}

// Calls waiting in the file of a four-line box, and what three passes of the
// poll give.
void CallerIdTest::polling_data()
{
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<Passes>("passes");

    QTest::newRow("one call arrives once")
        << Calls{{0, u"13812345678"_s}} << Passes{u"13812345678"_s, std::nullopt, std::nullopt};
    // "0571-" is 5 characters and "888877776666" is 12, so 17 characters are kept.
    QTest::newRow("long number cut to 17 characters")
        << Calls{{1, u"0571-8888777766665555"_s}} << Passes{u"0571-888877776666"_s, std::nullopt, std::nullopt};
    QTest::newRow("two lines ringing: the higher line stays")
        << Calls{{2, u"222"_s}, {1, u"111"_s}} << Passes{u"222"_s, std::nullopt, std::nullopt};
    QTest::newRow("two calls on one line: one per pass")
        << Calls{{3, u"first"_s}, {3, u"second"_s}} << Passes{u"first"_s, u"second"_s, std::nullopt};
    QTest::newRow("device error ends the pass; next pass goes on")
        << Calls{{0, u"ERROR"_s}, {1, u"555"_s}} << Passes{std::nullopt, u"555"_s, std::nullopt};
    QTest::newRow("line beyond the box is never asked")
        << Calls{{4, u"444"_s}} << Passes{std::nullopt, std::nullopt, std::nullopt};
}

void CallerIdTest::polling()
{
    QFETCH(Calls, calls);
    QFETCH(Passes, passes);

    QTemporaryDir dir;
    // All calls are written before the first poll, so each row's passes see the whole file at
    // once.
    CallerId callerId(std::make_unique<SimulatedCallerId>(dir.path(), 4));
    QVERIFY(callerId.open());
    QCOMPARE(callerId.lineCount(), 4);
    for (const auto &[line, number] : calls)
        QVERIFY(SimulatedCallerId::ring(dir.path(), number, line));
    for (int i = 0; i < passes.size(); ++i)
        QCOMPARE(callerId.poll(), passes.at(i));
}

void CallerIdTest::callsWrittenWhilePolling()
{
    QTemporaryDir dir;
    CallerId callerId(std::make_unique<SimulatedCallerId>(dir.path(), 2));
    QVERIFY(callerId.open());
    QVERIFY(!callerId.poll().has_value());
    // Plain lines without a line prefix ring on line 0.
    QFile f(QDir(dir.path()).filePath(SimulatedCallerId::callsFileName()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The leading blank line is skipped and the spaces around the number are trimmed.
    f.write("\n  87654321  \n");
    f.close();
    QCOMPARE(callerId.poll(), std::optional<QString>(u"87654321"_s));
    SimulatedCallerId::ring(dir.path(), u"1"_s, 1);
    QCOMPARE(callerId.poll(), std::optional<QString>(u"1"_s));
    QVERIFY(!callerId.poll().has_value());
}

void CallerIdTest::configuredBox_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("lines");

    // An empty ini means no config.ini is written at all.
    QTest::newRow("no config.ini") << QByteArray() << false << 0;
    QTest::newRow("none") << QByteArray("[来电显示]\n类型=none\n") << false << 0;
    // 目录 names the folder relative to the program path, here the "phone" folder created below.
    // Without 线路数 the box has 4 lines.
    QTest::newRow("simulated, default lines") << QByteArray("[来电显示]\n类型=simulated\n目录=phone\n") << true << 4;
    QTest::newRow("simulated, two lines")
        << QByteArray("[来电显示]\n类型=simulated\n目录=phone\n线路数=2\n") << true << 2;
}

void CallerIdTest::configuredBox()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, ready);
    QFETCH(int, lines);

    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkdir(u"phone"_s));
    if (!ini.isEmpty()) {
        QFile f(program.filePath(u"config.ini"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    CallerId callerId;
    callerId.useConfiguredDevice(Config::load(program.filePath(Config::fileName())), program.path());
    QCOMPARE(callerId.open(), ready);
    QCOMPARE(callerId.lineCount(), lines);
}

QTEST_GUILESS_MAIN(CallerIdTest)
#include "test_caller_id.moc"
