#include "fixtures/fake_modems.h"

#include "core/config.h"
#include "devices/caller_id.h"
#include "devices/modem_caller_id.h"

#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Polls `callerId` like the main window's timer until a pass gives a number.
std::optional<QString> nextNumber(CallerId &callerId, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (const auto number = callerId.poll())
            return number;
        QTest::qWait(CallerId::pollInterval / 10);
    }
    return std::nullopt;
}

} // namespace

class ModemCallerIdTest : public QObject {
    Q_OBJECT
private slots:
    void modemsThatAnswerAreTheLines();
    void ringHandsOverTheNumberOnce();
    void modemGoneMidCall();
    void configuredModems();
};

// Each modem is tried with the caller-ID commands in turn; silent modems and
// ports that do not open are left out, and the lines keep the port order.
void ModemCallerIdTest::modemsThatAnswerAreTheLines()
{
    test::FakeModems modems;
    for (const QString &accepts : {u"AT+VCID=1"_s, u"AT#CID=1"_s, QString(), u"AT%CCID=1"_s, u"AT+FCLASS=8"_s})
        QVERIFY2(modems.add(accepts), qPrintable(modems.error()));

    ModemCallerId box(
        {modems.port(0), modems.port(1), modems.port(2), u"/nonexistent/ttyACM9"_s, modems.port(3), modems.port(4)},
        300);
    QCOMPARE(box.init(), 1);
    QCOMPARE(box.getCount(), 3);
    QCOMPARE(box.linePorts(), (QStringList{modems.port(0), modems.port(1), modems.port(3)}));

    ModemCallerId none({modems.port(2)}, 300);
    QCOMPARE(none.init(), 0);
    QCOMPARE(none.getCount(), 0);
}

void ModemCallerIdTest::ringHandsOverTheNumberOnce()
{
    test::FakeModems modems;
    for (int i = 0; i < 2; ++i)
        QVERIFY2(modems.add(u"AT+VCID=1"_s), qPrintable(modems.error()));
    CallerId callerId(std::make_unique<ModemCallerId>(QStringList{modems.port(0), modems.port(1)}));
    QVERIFY(callerId.open());
    QCOMPARE(callerId.lineCount(), 2);
    QVERIFY(!callerId.poll().has_value());

    QVERIFY(modems.ring(1, "13812345678"));
    QCOMPARE(nextNumber(callerId), u"13812345678"_s);
    QTest::qWait(300);
    QVERIFY(!callerId.poll().has_value());

    // A number longer than the box's buffer arrives cut to 17 characters.
    QVERIFY(modems.ring(0, "057188887777666655554444"));
    QCOMPARE(nextNumber(callerId), u"05718888777766665"_s);

    // Both lines ringing before a pass: the higher line stays.
    QVERIFY(modems.ring(0, "111"));
    QVERIFY(modems.ring(1, "222"));
    QTest::qWait(500);
    QCOMPARE(callerId.poll(), u"222"_s);
    QCOMPARE(callerId.poll(), std::optional<QString>());
}

// A modem unplugged in the middle of a call: the number it sent comes
// through, then the line answers -1, which ends each pass before the lines
// after it; nothing blocks.
void ModemCallerIdTest::modemGoneMidCall()
{
    test::FakeModems modems;
    for (int i = 0; i < 2; ++i)
        QVERIFY2(modems.add(u"AT+VCID=1"_s), qPrintable(modems.error()));
    auto device = std::make_unique<ModemCallerId>(QStringList{modems.port(0), modems.port(1)});
    ModemCallerId &box = *device;
    CallerId callerId(std::move(device));
    QVERIFY(callerId.open());

    QVERIFY(modems.ring(0, "13900001111"));
    QCOMPARE(nextNumber(callerId), u"13900001111"_s);
    QVERIFY(modems.unplug(0));

    QByteArray number;
    QCOMPARE(box.receiveCid(0, &number), -1);
    QCOMPARE(box.receiveCid(0, &number), -1);
    QVERIFY(modems.ring(1, "222"));
    QTest::qWait(300);
    QVERIFY(!callerId.poll().has_value());
    QCOMPARE(box.receiveCid(1, &number), 1);
    QCOMPARE(number, "222");
}

void ModemCallerIdTest::configuredModems()
{
    test::FakeModems modems;
    for (int i = 0; i < 2; ++i)
        QVERIFY2(modems.add(u"AT+VCID=1"_s), qPrintable(modems.error()));
    const Config config = Config::parse(
        (u"[来电显示]\n类型=Modem\n串口1="_s + modems.port(0) + u"\n串口2="_s + modems.port(1) + u"\n"_s).toUtf8());
    QCOMPARE(config.callerId.type, Config::DeviceType::Modem);
    CallerId callerId;
    callerId.useConfiguredDevice(config, u"/"_s);
    QCOMPARE(callerId.statusText(),
             u"来电显示: 调制解调器 "_s + modems.port(0) + u" "_s + modems.port(1) + u" (未就绪)"_s);
    QVERIFY(callerId.open());
    QCOMPARE(callerId.statusText(), u"来电显示: 调制解调器 2 线 "_s + modems.port(0) + u" "_s + modems.port(1));
    QVERIFY(modems.ring(1, "13812345678"));
    QCOMPARE(nextNumber(callerId), u"13812345678"_s);
}

QTEST_GUILESS_MAIN(ModemCallerIdTest)
#include "test_modem_caller_id.moc"
