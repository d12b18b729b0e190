/*
 * Tests how TfrmVIPMain turns operator purviews, installed window openers and shortcuts into
 * visible, enabled and working commands. Purviews are granted by inserting UserPurviews rows
 * before the window is built, because the tests read menu visibility straight after construction.
 * Commands reach their windows through per-caption window openers, which the tests replace with
 * counters, and a scripted prompter records any message the window would show. Other tests check
 * that contactless card polling pauses while some command windows are open, and that a chosen skin
 * is saved as a system parameter and applied again by a new window.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "app/database.h"
#include "app/purviews.h"
#include "app/settings.h"
#include "app/ui/main_window.h"
#include "app/ui/screen_lock.h"
#include "app/ui/skins.h"
#include "reports/ui/oplog_window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

void grant(const QSqlDatabase &db, const QString &op, const QList<int> &held)
{
    // Each purview id becomes its own row, and an empty list grants nothing.
    for (int p : held)
        exec(db, u"INSERT INTO UserPurviews(UserID,PurviewID) VALUES(:u,:p)"_s, {{u":u"_s, op}, {u":p"_s, p}});
}

// Menus shown, each with the items shown in it, as "menu: item item ...".
QStringList shownMenus(const TfrmVIPMain &w)
{
    QStringList out;
    // Walks the menus in mainMenuLayout order, so the result lines up with expected lists built
    // from the same layout.
    for (const MenuLayout &m : mainMenuLayout()) {
        if (!w.topMenu(m.menu)->menuAction()->isVisible())
            continue;
        QStringList items;
        for (const QString &i : m.items)
            if (w.menuItem(i)->isVisible())
                items << i;
        out << m.menu + u": "_s + items.join(u' ');
    }
    return out;
}

// Counts the calls of a window opener installed for a test.
struct OpenCount {
    int calls = 0;
    // The returned opener captures this, so the OpenCount must outlive every use of the window it
    // is installed in.
    WindowOpener opener()
    {
        return [this](AppContext &, QWidget *) { ++calls; };
    }
};

} // namespace

class MainWindowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void menusFollowPurviews_data();
    void menusFollowPurviews();
    void onlyExistingWindowsAreEnabled();
    void guardedCommands_data();
    void guardedCommands();
    void keyOnlyItemsFire_data();
    void keyOnlyItemsFire();
    void pollingPausedWhileWindowOpen_data();
    void pollingPausedWhileWindowOpen();
    void skinChosenIsStoredAndRestored();
};

void MainWindowCommandsTest::menusFollowPurviews_data()
{
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QStringList>("shown");

    QStringList all;
    // These are items the superuser does not see in the menus. Five of them are reached by
    // shortcuts in keyOnlyItemsFire, and 兑换规则 still appears for an operator holding 4030.
    const QStringList hidden = {u"卡号段"_s, u"兑换规则"_s,  u"锁定屏幕"_s,  u"便签条"_s,
                                u"意向客户"_s, u"卡密码"_s, u"公司信息#2"_s};
    for (const MenuLayout &m : mainMenuLayout()) {
        // The exit menu is left out here because it is never shown; the test checks that on its
        // own.
        if (m.menu == u"退出"_s)
            continue;
        QStringList items;
        for (const QString &i : m.items)
            if (!hidden.contains(i))
                items << i;
        all << m.menu + u": "_s + items.join(u' ');
    }
    // Operator 9999 needs no UserPurviews rows to see every menu.
    QTest::newRow("superuser") << u"9999"_s << QList<int>{} << all;
    // A menu can stay visible with no item showing in it, as 消费结算 and 查询统计 do in this row.
    QTest::newRow("card issue and backup")
        << u"0001"_s << QList<int>{1010, 4070}
        << QStringList{u"会员卡管理: 发卡管理"_s, u"消费结算: "_s, u"查询统计: "_s, u"系统设置: 数据备份"_s,
                       u"帮助: 说明书 计算器 计事本 公司信息 访问主页"_s};
    QTest::newRow("exchange rules through 4030")
        << u"0001"_s << QList<int>{3095, 4030}
        << QStringList{u"查询统计: 系统日志表"_s, u"系统设置: 兑换规则"_s,
                       u"帮助: 说明书 计算器 计事本 公司信息 访问主页"_s};
    // Without any purviews, only the help menu stays.
    QTest::newRow("no purviews") << u"0001"_s << QList<int>{} << QStringList{u"帮助: 说明书 计算器 计事本 公司信息 访问主页"_s};
}

void MainWindowCommandsTest::menusFollowPurviews()
{
    QFETCH(QString, operatorId);
    QFETCH(QList<int>, held);
    QFETCH(QStringList, shown);
    test::TestEnv env;
    env.ctx.operatorId = operatorId;
    grant(env.db(), operatorId, held);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    QCOMPARE(shownMenus(window), shown);
    // The exit menu is hidden for every operator in the data.
    QVERIFY(!window.topMenu(u"退出"_s)->menuAction()->isVisible());
}

void MainWindowCommandsTest::onlyExistingWindowsAreEnabled()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    // These items have a window from the start and are enabled without any opener installed.
    for (const QString &on : {u"系统日志表"_s, u"明细查询"_s, u"交班统计表"_s, u"其它设置"_s, u"卡类设置"_s, u"商品类别"_s, u"商品管理"_s, u"风格1"_s, u"风格8"_s, u"访问主页"_s, u"说明书"_s})
        QVERIFY2(window.menuItem(on)->isEnabled(), qPrintable(on));
    // These items have no window until an opener is installed, so their menu items stay disabled.
    for (const QString &off : {u"发卡管理"_s, u"充值管理"_s, u"消费管理"_s, u"短信功能"_s,
                               u"会员卡汇总"_s, u"工号管理"_s, u"公司信息"_s})
        QVERIFY2(!window.menuItem(off)->isEnabled(), qPrintable(off));
    QVERIFY(!window.toolButton(u"发卡(&F4)"_s)->isEnabled());
    // The lock button stays enabled, as the screen lock has its own window.
    QVERIFY(window.toolButton(u"锁屏(&F8)"_s)->isEnabled());

    // A window that comes into being enables its item and button.
    OpenCount count;
    // Installing an opener after construction enables the item and its F4 button at once, without
    // rebuilding the window.
    window.setWindowOpener(u"发卡管理"_s, count.opener());
    QVERIFY(window.menuItem(u"发卡管理"_s)->isEnabled());
    QVERIFY(window.toolButton(u"发卡(&F4)"_s)->isEnabled());
}

void MainWindowCommandsTest::guardedCommands_data()
{
    QTest::addColumn<QString>("how"); // key text, "menu" or a tool button caption
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<bool>("opens");

    const QString op = u"0001"_s;
    // Holding other purviews does not open the issue window; F4 needs 1010.
    QTest::newRow("F4 without 1010") << u"F4"_s << u"发卡管理"_s << op << QList<int>{1020, 4070} << false;
    QTest::newRow("F4 with 1010") << u"F4"_s << u"发卡管理"_s << op << QList<int>{1010} << true;
    // Operator 9999 opens it without any purview rows.
    QTest::newRow("F4 for the superuser") << u"F4"_s << u"发卡管理"_s << u"9999"_s << QList<int>{} << true;
    QTest::newRow("F5 without 2010") << u"F5"_s << u"消费管理"_s << op << QList<int>{2020} << false;
    QTest::newRow("F5 with 2010") << u"F5"_s << u"消费管理"_s << op << QList<int>{2010} << true;
    QTest::newRow("F6 without 3060") << u"F6"_s << u"明细查询"_s << op << QList<int>{3061} << false;
    QTest::newRow("F6 with 3060") << u"F6"_s << u"明细查询"_s << op << QList<int>{3060} << true;
    QTest::newRow("F7 without 1030") << u"F7"_s << u"修改密码"_s << op << QList<int>{} << false;
    QTest::newRow("F7 with 1030") << u"F7"_s << u"修改密码"_s << op << QList<int>{1030} << true;
    QTest::newRow("password button without 1030")
        << u"密码(&F7)"_s << u"修改密码"_s << op << QList<int>{1010} << false;
    QTest::newRow("issue button with 1010") << u"发卡(&F4)"_s << u"发卡管理"_s << op << QList<int>{1010} << true;
    // Stock receipt and supplier return depend on 2010; holding 4002 or 4003 alone does not open
    // them.
    QTest::newRow("stock receipt with 4002 only") << u"menu"_s << u"商品进货"_s << op << QList<int>{4002} << false;
    QTest::newRow("stock receipt with 2010") << u"menu"_s << u"商品进货"_s << op << QList<int>{2010, 4002} << true;
    QTest::newRow("supplier return with 4003 only") << u"menu"_s << u"商品退货"_s << op << QList<int>{4003} << false;
    QTest::newRow("supplier return with 2010") << u"menu"_s << u"商品退货"_s << op << QList<int>{2010} << true;
    // The log list opens for an operator with no purviews at all.
    QTest::newRow("log list has no explicit test") << u"menu"_s << u"系统日志表"_s << op << QList<int>{} << true;
}

void MainWindowCommandsTest::guardedCommands()
{
    QFETCH(QString, how);
    QFETCH(QString, caption);
    QFETCH(QString, operatorId);
    QFETCH(QList<int>, held);
    QFETCH(bool, opens);
    test::TestEnv env;
    env.ctx.operatorId = operatorId;
    grant(env.db(), operatorId, held);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    OpenCount count;
    // The opener replaces the window for this caption only, so count.calls counts exactly the
    // commands that got past the purview check.
    window.setWindowOpener(caption, count.opener());
    window.show();
    // Waiting for activation lets the key sequence reach the window.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (how == u"menu"_s)
        window.menuItem(caption)->trigger();
    else if (QToolButton *b = window.toolButton(how))
        b->click();
    else
        QTest::keySequence(&window, QKeySequence::fromString(how));

    QCOMPARE(count.calls, opens ? 1 : 0);
    // A refused command shows no message and leaves no modal dialog behind; it simply does
    // nothing.
    QVERIFY(prompter.entries.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void MainWindowCommandsTest::keyOnlyItemsFire_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<bool>("opens");

    // Each row presses the shortcut of an item that no menu shows.
    QTest::newRow("second contact information") << u"Ctrl+Alt+K"_s << u"公司信息#2"_s << u"磁条卡"_s << true << true;
    QTest::newRow("card number ranges, no window yet")
        << u"Ctrl+Shift+F12"_s << u"卡号段"_s << u"磁条卡"_s << false << false;
    QTest::newRow("card key, contactless cards") << u"Ctrl+Shift+F10"_s << u"卡密码"_s << u"M1卡"_s << true << true;
    // With 磁条卡 as the card kind, the card key command is emitted but opens nothing, even with an
    // opener installed.
    QTest::newRow("card key, magnetic cards: nothing")
        << u"Ctrl+Shift+F10"_s << u"卡密码"_s << u"磁条卡"_s << true << false;
    QTest::newRow("note pad") << u"F2"_s << u"便签条"_s << u"磁条卡"_s << true << true;
    QTest::newRow("prospective customers") << u"F3"_s << u"意向客户"_s << u"磁条卡"_s << true << true;
}

void MainWindowCommandsTest::keyOnlyItemsFire()
{
    QFETCH(QString, keys);
    QFETCH(QString, caption);
    QFETCH(QString, cardKind);
    QFETCH(bool, withWindow);
    QFETCH(bool, opens);
    test::TestEnv env;
    env.ctx.operatorId = u"0001"_s;
    env.ctx.cardKind = cardKind;
    test::ScriptedPrompter prompter;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    OpenCount count;
    if (withWindow)
        window.setWindowOpener(caption, count.opener());
    // commandTriggered carries the caption as its first argument and is emitted even when no
    // window opens.
    QSignalSpy triggered(&window, &TfrmVIPMain::commandTriggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Hidden items still respond to their shortcuts.
    QVERIFY(!window.menuItem(caption)->isVisible());

    QTest::keySequence(&window, QKeySequence::fromString(keys));

    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered[0][0].toString(), caption);
    QCOMPARE(count.calls, opens ? 1 : 0);
    QVERIFY(prompter.entries.isEmpty());
}

void MainWindowCommandsTest::pollingPausedWhileWindowOpen_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ownWindow"); // the real window, else a test opener
    QTest::addColumn<bool>("pollingWhileOpen");
    QTest::newRow("operation log list") << u"系统日志表"_s << true << false;
    QTest::newRow("screen lock") << u"锁定屏幕"_s << true << false;
    QTest::newRow("card issue") << u"发卡管理"_s << false << false;
    QTest::newRow("points carry-over keeps polling") << u"积分结转"_s << false << true;
    QTest::newRow("expenses keep polling") << u"支出费用"_s << false << true;
}

void MainWindowCommandsTest::pollingPausedWhileWindowOpen()
{
    QFETCH(QString, caption);
    QFETCH(bool, ownWindow);
    QFETCH(bool, pollingWhileOpen);
    test::TestEnv env;
    env.ctx.cardKind = u"M1卡"_s;
    test::ScriptedPrompter prompter;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    QList<bool> polling;
    // The test opener records the polling state while the command runs, which is when its window
    // would be open.
    if (!ownWindow)
        window.setWindowOpener(caption, [&](AppContext &, QWidget *) { polling << window.contactlessPolling(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Polling is expected to be on as soon as the window is shown.
    QVERIFY(window.contactlessPolling());

    if (ownWindow) {
        // The zero timer fires inside the modal window's own event loop, so it sees the window
        // open, records the polling state and then closes it. Without it, the trigger below would
        // not return.
        QTimer::singleShot(0, this, [&] {
            QWidget *open = QApplication::activeModalWidget();
            QVERIFY(open);
            polling << window.contactlessPolling();
            // The screen lock is dismissed by pressing Return in its password field; any other
            // window is simply closed.
            if (auto *lock = qobject_cast<TfrmVipsdpm *>(open))
                QTest::keyClick(lock->findChild<QLineEdit *>(u"password"_s), Qt::Key_Return);
            else
                open->close();
        });
        if (caption == u"锁定屏幕"_s)
            QTest::keyClick(&window, Qt::Key_F8);
        else
            window.menuItem(caption)->trigger();
    } else {
        window.runCommand(caption);
    }

    // Exactly one reading is expected, taken while the command's window was open.
    QCOMPARE(polling, QList<bool>{pollingWhileOpen});
    // Polling resumes once the window has closed.
    QVERIFY(window.contactlessPolling());
    QVERIFY(!QApplication::activeModalWidget());
}

void MainWindowCommandsTest::skinChosenIsStoredAndRestored()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    {
        TfrmVIPMain window(env.ctx, nullptr, &prompter);
        // 风格3 selects look 2, because skins::look numbers its looks from 0.
        window.menuItem(u"风格3"_s)->trigger();
        QCOMPARE(skins::currentLook(), 2);
        // The choice is stored as system parameter ysb, as a string.
        QCOMPARE(settings::sysParam(env.db(), u"ysb"_s), u"2"_s);
        QCOMPARE(QApplication::palette().color(QPalette::Window), skins::look(2).window);
        QCOMPARE(window.findChild<QWidget *>(u"topPanel"_s)->palette().color(QPalette::Window),
                 skins::look(2).topPanel);
        window.menuItem(u"风格8"_s)->trigger();
        QCOMPARE(settings::sysParam(env.db(), u"ysb"_s), u"7"_s);
    }
    // Resetting to look 0 before building a new window shows that the stored value, not leftover
    // state, brings back look 7.
    skins::applyLook(0);
    TfrmVIPMain restarted(env.ctx, nullptr, &prompter);
    QCOMPARE(skins::currentLook(), 7);
    QCOMPARE(QApplication::palette().color(QPalette::Base), skins::look(7).base);

    // The eight looks differ from each other.
    QSet<QRgb> windows;
    // Distinct top panel colours across all looks show that each of the eight looks is different.
    for (int i = 0; i < skins::lookCount(); ++i)
        windows.insert(skins::look(i).topPanel.rgb());
    QCOMPARE(windows.size(), 8);
    QVERIFY(prompter.entries.isEmpty());
}

QTEST_MAIN(MainWindowCommandsTest)
#include "test_main_window_commands.moc"
