/*
 * Drives the SMS settings page and the bulk-send window as real widgets. On the settings page it
 * checks the template preview, saving, the account change and where focus goes, and the balance
 * reply view. On the bulk window it checks moving members between the member grid and the
 * recipient list, the byte counter, sending through the loopback gateway and searching by mobile.
 * The bulk window lists members from the recipient table that refillSmsRecipients fills, so the
 * test fills it before the window opens.
 */
#include "core/config.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "notify/sms_recipients.h"
#include "notify/ui/bulk_sms_window.h"
#include "notify/ui/sms_reply_view.h"
#include "notify/ui/sms_settings_page.h"
#include "widgets/grid_footer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

void showActive(QWidget &w)
{
    // Focus checks only work in an active window. If the window never becomes active, the whole
    // test run stops.
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

void pointAt(AppContext &ctx, const test::LoopbackHttpServer &server)
{
    // Sets only the gateway address, so the default timeout applies.
    ctx.setConfig(Config::parse((u"[配置]\n短信网关="_s + server.baseAddress() + u"\n"_s).toUtf8()));
}

QStringList cardIds(QAbstractItemModel *m, int column)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

} // namespace

class SmsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsTabPreviewsStoredPiecesAndSaves();
    void settingsTabAccountAndBalance();
    void bulkWindowMovesAndSends();
};

void SmsWindowsTest::settingsTabPreviewsStoredPiecesAndSaves()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    // The preview follows the stored pieces, not the typing.
    SmsSettingsPage alone(env.ctx, p);
    alone.reload();
    alone.pieceField(1, 1)->setText(u"先生"_s);
    alone.sendBox(1)->setChecked(true);
    // The preview is read after typing, yet it still shows the stored pieces. It stays the same
    // after saving too.
    const QString before = alone.previewField(1)->text();
    QCOMPARE(before, u"尊敬的会员,[会员姓名][会员卡号],感谢您的惠顾!"_s);
    alone.button(u"修改信息"_s)->click();
    QCOMPARE(p.texts(), QStringList{u"信息保存成功"_s});
    QCOMPARE(scalar(env.db(), u"SELECT set2 FROM setsms WHERE PID='Addmoneysms'"_s).toString(), u"先生"_s);
    // Ticking the box stores Isset 2 for Addmoneysms.
    QCOMPARE(scalar(env.db(), u"SELECT Isset FROM setsms WHERE PID='Addmoneysms'"_s).toInt(), 2);
    QCOMPARE(alone.previewField(1)->text(), before);
}

void SmsWindowsTest::settingsTabAccountAndBalance()
{
    test::TestEnv env;
    test::LoopbackHttpServer server;
    pointAt(env.ctx, server);
    server.page = "<html><body>余额</body></html>";
    server.contentType = "text/html; charset=utf-8";
    test::ScriptedPrompter p;
    SmsSettingsPage page(env.ctx, p);
    page.reload();
    showActive(page);

    page.accountField()->setText(u"shop"_s);
    page.button(u"修改帐号(&A)"_s)->click();
    // With the password still empty the change is refused, and focus moves to the account field.
    QCOMPARE(p.texts(), QStringList{u"请输入帐号和密码"_s});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(page.accountField()));

    page.passwordField()->setText(u"pw"_s);
    page.button(u"修改帐号(&A)"_s)->click();
    QCOMPARE(p.lastText(), u"帐号修改成功"_s);
    QCOMPARE(env.ctx.smsPassword, u"pw"_s);

    page.button(u"查询余额(&F)"_s)->click();
    // The balance query sends one request to the gateway, and the page text shows in the reply
    // view.
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(page.replyView()->toPlainText().contains(u"余额"_s));
}

void SmsWindowsTest::bulkWindowMovesAndSends()
{
    test::TestEnv env;
    test::MemberCard a;
    test::addMemberCard(env.db(), a);
    test::MemberCard b = a;
    b.cardId = u"80002"_s;
    b.mobile = u"13900000002"_s;
    test::addMemberCard(env.db(), b);
    refillSmsRecipients(env.db());
    // This stale row is in smsset, the table the window's recipients come from. Opening the window
    // must clear it.
    exec(env.db(), u"INSERT INTO smsset(cardid,cardxm,mob) VALUES('old','旧','1')"_s);
    test::LoopbackHttpServer server;
    pointAt(env.ctx, server);
    server.page = "0";

    test::ScriptedPrompter p;
    TfrmVip_setsms w(env.ctx);
    w.setPrompter(&p);
    showActive(w);
    QCOMPARE(w.windowTitle(), u"短信群发"_s);
    QVERIFY(!w.actAdd()->isVisible());
    QVERIFY(!w.actExport()->isVisible());
    QCOMPARE(w.actReturn()->text(), u"返回(F8)"_s);
    // Opening empties the recipients.
    QCOMPARE(w.recipients()->rowCount(), 0);
    // Column 1 of the member grid holds the card ID. 80002 is listed before 80001.
    QCOMPARE(cardIds(w.model(), 1), (QStringList{u"80002"_s, u"80001"_s}));
    auto *type = w.findChild<QComboBox *>(u"cbbType"_s);
    QCOMPARE(type->itemText(0), u"所有类型"_s);

    // Byte counter: a Chinese character counts two.
    QTest::keyClicks(w.messageBox(), u"ab"_s);
    QCOMPARE(w.lengthLabel()->text(), u"2"_s);
    w.messageBox()->setPlainText(u"ab店"_s);
    // Two ASCII letters count 1 each and the Chinese character counts 2, so the total is 4.
    QCOMPARE(w.lengthLabel()->text(), u"4"_s);

    w.grid()->setCurrentIndex(w.model()->index(1, 0));
    // ">" moves the current row, here 80001, from the member grid to the recipients.
    w.button(u">"_s)->click();
    QCOMPARE(cardIds(w.recipients(), 0), QStringList{u"80001"_s});
    QCOMPARE(cardIds(w.model(), 1), QStringList{u"80002"_s});
    const QRect cell = w.grid()->visualRect(w.model()->index(0, 0));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    // Double-clicking moves 80002 as well, which empties the member grid.
    QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(cardIds(w.recipients(), 0), (QStringList{u"80002"_s, u"80001"_s}));
    QCOMPARE(w.model()->rowCount(), 0);
    // Nothing to move: nothing happens.
    w.button(u">"_s)->click();
    QCOMPARE(w.recipients()->rowCount(), 2);

    w.button(u"发送短信"_s)->click();
    QCOMPARE(server.requests.size(), 1);
    // One request carries the mobiles of all recipients, joined with commas in recipient order.
    // The recipient list is kept after sending, and the gateway's "0" page shows in the reply
    // view.
    QVERIFY(server.requests.first().target.contains("&hm=13900000002,13812345678&nr=ab%B5%EA&"));
    QCOMPARE(w.replyView()->toPlainText(), u"0"_s);
    QCOMPARE(w.recipients()->rowCount(), 2);

    w.recipientGrid()->setCurrentIndex(w.recipients()->index(0, 0));
    // "<" moves only the current recipient back. "<<<" returns all of them, and the member grid
    // shows both cards again.
    w.button(u"<"_s)->click();
    QCOMPARE(cardIds(w.recipients(), 0), QStringList{u"80001"_s});
    w.button(u"<<<"_s)->click();
    QCOMPARE(w.recipients()->rowCount(), 0);
    QCOMPARE(cardIds(w.model(), 1), (QStringList{u"80002"_s, u"80001"_s}));

    // Search by mobile prefix, then ">>>" takes exactly the matches.
    QTest::keyClicks(w.findChild<QLineEdit *>(u"fedtMobile"_s), u"139"_s);
    w.button(u"查询"_s)->click();
    // The mobile box matches by prefix, so "139" finds only 80002.
    QCOMPARE(cardIds(w.model(), 1), QStringList{u"80002"_s});
    w.button(u">>>"_s)->click();
    QCOMPARE(cardIds(w.recipients(), 0), QStringList{u"80002"_s});
    QVERIFY(p.entries.isEmpty());

    // F8 is the return shortcut shown on the action, and pressing it hides the window.
    QTest::keyClick(&w, Qt::Key_F8);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(SmsWindowsTest)
#include "test_sms_windows.moc"
