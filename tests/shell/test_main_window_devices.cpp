#include "fixtures/fake_modems.h"
#include "fixtures/member_cards.h"
#include "fixtures/private_pcscd.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "cards/card_layout.h"
#include "devices/caller_id.h"
#include "devices/card_image.h"
#include "shell/main_window.h"

#include <QLabel>
#include <QLineEdit>

using namespace hy;
using namespace Qt::StringLiterals;

// The main window on real middleware: a PC/SC reader with a Mifare card laid
// on it and a caller-ID modem on a pseudo-terminal, both chosen by config.ini.
class MainWindowDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void configuredDevices();
};

void MainWindowDevicesTest::configuredDevices()
{
    test::PrivatePcscd pcscd;
    QVERIFY2(pcscd.start(), qPrintable(pcscd.error()));
    test::FakeModems modems;
    QVERIFY2(modems.add(u"AT#CID=1"_s), qPrintable(modems.error()));

    test::TestEnv env;
    test::MemberCard member;
    member.cardId = u"80001"_s;
    test::addMemberCard(env.db(), member);
    QByteArray card = cardimage::blankMifare();
    cardimage::setMifareBlock(card, 36, cardlayout::mifareBlock(u"80001"_s));
    const QString image = pcscd.folder() + u"/card.m1"_s;
    QVERIFY(cardimage::writeFile(image, card));
    QVERIFY2(pcscd.insert(0, u"mifare"_s, image), qPrintable(pcscd.error()));

    env.ctx.cardKind = u"M1卡"_s;
    env.ctx.cardKey = u"FFFFFFFFFFFF"_s;
    env.ctx.setConfig(Config::parse(
        (u"[读卡器]\n类型=pcsc\n名称=virtual pcd*\n[来电显示]\n类型=modem\n串口1="_s + modems.port(0) + u"\n"_s)
            .toUtf8()));
    useConfiguredDevices(env.ctx);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *devices = window.findChild<QLabel *>(u"devicePanel"_s);
    QVERIFY(devices);
    QCOMPARE(devices->text(), u"读卡器: PC/SC Virtual PCD 00 00  来电显示: 调制解调器 1 线 "_s + modems.port(0));

    // The one-second card poll reads the card on the reader and shows its member.
    QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLineEdit *>(u"name"_s)->text(), member.name, 5000);
    // Taken away, so that no later read fills the phone box with the member's number.
    QVERIFY2(pcscd.remove(0), qPrintable(pcscd.error()));

    QVERIFY(modems.ring(0, "13812345678"));
    QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLineEdit *>(u"telephone"_s)->text(), u"13812345678"_s, 5000);
    QVERIFY(prompter.entries.isEmpty());
}

QTEST_MAIN(MainWindowDevicesTest)
#include "test_main_window_devices.moc"
