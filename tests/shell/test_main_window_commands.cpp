/*
 * Drives the main window's command table through Qt Test and checks that menus, keys, tool buttons
 * and openers agree with the rows of mainCommands(). Each test builds a fresh TestEnv and grants
 * purviews to an operator in UserPurviews. It then constructs TfrmVIPMain with a ScriptedPrompter
 * that records every message. The window is read back through its menu bar and its menuItem,
 * toolButton and topMenu accessors. Window openers are replaced per command with counting lambdas,
 * so a command that passes its guard shows up as one call instead of a real window opening.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/purviews.h"
#include "core/settings.h"
#include "reports/ui/oplog_window.h"
#include "shell/main_commands.h"
#include "shell/main_window.h"
#include "shell/screen_lock.h"
#include "widgets/looks.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Inserts one UserPurviews row per purview id for the operator; an empty list inserts nothing, so
// the operator holds no grants at all.
void grant(const QSqlDatabase &db, const QString &op, const QList<int> &held)
{
    for (int p : held)
        exec(db, u"INSERT INTO UserPurviews(UserID,PurviewID) VALUES(:u,:p)"_s, {{u":u"_s, op}, {u":p"_s, p}});
}

// Menus shown, each with the captions of the items shown in it, as
// "menu: item item ...", read from the window's own menu bar.
QStringList shownMenus(const TfrmVIPMain &w)
{
    QStringList out;
    // A top-level menu hidden by purview is skipped entirely. A visible menu with no visible items
    // still yields "menu: " with nothing after it, as the 消费结算 entry in the card issue row
    // expects.
    for (const QAction *top : w.menuBar()->actions()) {
        if (!top->isVisible())
            continue;
        QStringList items;
        // Separators and hidden items are dropped, and each caption is cut at its first tab, so
        // any shortcut text after the tab is not compared.
        for (const QAction *i : top->menu()->actions())
            if (!i->isSeparator() && i->isVisible())
                items << i->text().section(u'\t', 0, 0);
        out << top->text() + u": "_s + items.join(u' ');
    }
    return out;
}

// Counts the calls of a window opener installed for a test.
struct OpenCount {
    // Incremented once per invocation; the tests expect it to end at 0 or 1.
    int calls = 0;
    WindowOpener opener()
    {
        // Captures this, so each call reaches this counter; the context and parent arguments are
        // ignored.
        return [this](AppContext &, QWidget *) { ++calls; };
    }
};

} // namespace

// Each private slot is one test case. A slot with a _data twin runs once per row added there and
// reads that row's columns with QFETCH.
class MainWindowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void menusFollowPurviews_data();
    void menusFollowPurviews();
    void everyCommandHasItsControls();
    void commandsWithoutWindowStayDisabled();
    void guardedCommands_data();
    void guardedCommands();
    void keyOnlyItemsFire_data();
    void keyOnlyItemsFire();
    void pollingPausedWhileWindowOpen_data();
    void pollingPausedWhileWindowOpen();
    void skinChosenIsStoredAndRestored();
    void queryMenuOpensEveryWindow();
};

void MainWindowCommandsTest::menusFollowPurviews_data()
{
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QStringList>("shown");

    // These help items are expected for every operator. The superuser row additionally expects the
    // eight skin items after them.
    const QString helpForAll = u"帮助: 说明书 计算器 计事本 公司信息 访问主页"_s;
    // Operator 9999 sees every menu with no rows granted. Its 系统设置 list lacks 兑换规则, which the 4030
    // row does show.
    QTest::newRow("superuser")
        << u"9999"_s << QList<int>{}
        << QStringList{u"会员卡管理: 发卡管理 充值管理 修改密码 挂失处理 取消挂失 换卡管理 退卡管理 增减积分"_s,
                       u"消费结算: 消费管理 冲帐管理 积分结转 积分兑换 支出费用 短信功能"_s,
                       u"查询统计: 发卡查询 充值查询 换卡查询 退卡查询 冲帐查询 结转查询 兑换查询 明细查询 会员卡汇总 "
                       u"会员汇总表 积分增减表 支出查询表 消费汇总表 业务员统计 交班统计表 进退货查询 盘点信息表 "
                       u"销量汇总表 销量排行榜 信息提醒表 系统日志表"_s,
                       u"系统设置: 商品类别 商品管理 商品进货 商品退货 库存盘点 卡类设置 其它设置 工号管理 权限管理 "
                       u"员工密码 数据备份 数据恢复 系统还原"_s,
                       helpForAll + u" 风格1 风格2 风格3 风格4 风格5 风格6 风格7 风格8"_s};
    // Each held purview adds one item. Here 消费结算 and 查询统计 stay listed though empty, while in the
    // next row 会员卡管理 and 消费结算 are absent; the expected lists fix the exact set.
    QTest::newRow("card issue and backup") << u"0001"_s << QList<int>{1010, 4070}
                                           << QStringList{u"会员卡管理: 发卡管理"_s, u"消费结算: "_s, u"查询统计: "_s,
                                                          u"系统设置: 数据备份"_s, helpForAll};
    QTest::newRow("exchange rules through 4030")
        << u"0001"_s << QList<int>{3095, 4030}
        << QStringList{u"查询统计: 系统日志表"_s, u"系统设置: 兑换规则"_s, helpForAll};
    // With no purviews only the help menu is listed.
    QTest::newRow("no purviews") << u"0001"_s << QList<int>{} << QStringList{helpForAll};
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
    // The 退出 menu exists but stays hidden, whatever the operator holds.
    QVERIFY(!window.topMenu(u"退出"_s)->menuAction()->isVisible());
}

void MainWindowCommandsTest::everyCommandHasItsControls()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);

    // Every row is a menu item of its menu, with its key, and its tool
    // button when it has one.
    QSet<QString> ids;
    // These sets collect what the table reaches, so the second pass can prove the reverse: no menu
    // item or tool button exists without a row.
    QSet<const QAction *> rowItems;
    QSet<const QToolButton *> rowButtons;
    for (const MainCommand &c : mainCommands()) {
        // Ids must be unique; a duplicate fails with that id as the message.
        QVERIFY2(!ids.contains(c.id), qPrintable(c.id));
        ids.insert(c.id);
        QAction *item = window.menuItem(c.id);
        QVERIFY2(item, qPrintable(c.id));
        QVERIFY(window.topMenu(c.menu)->actions().contains(item));
        QCOMPARE(item->text().section(u'\t', 0, 0), c.caption);
        rowItems.insert(item);
        // Shortcuts sit on separate actions named "key:" plus the id, not on the menu item. That
        // lets keyOnlyItemsFire reach commands whose menu entry is hidden.
        if (!c.key.isEmpty()) {
            auto *key = window.findChild<QAction *>(u"key:"_s + c.id);
            QVERIFY2(key, qPrintable(c.id));
            QCOMPARE(key->shortcut(), QKeySequence::fromString(c.key));
        }
        QToolButton *b = window.toolButton(c.id);
        // A command has a tool button exactly when its button text is non-empty.
        QCOMPARE(b != nullptr, !c.button.isEmpty());
        if (b) {
            QCOMPARE(b->text(), c.button);
            rowButtons.insert(b);
        }
    }
    QVERIFY(!findMainCommand(u"公司信息"_s));

    // Every menu item and tool button of the window has its row; the tool
    // buttons stand in their designed order.
    for (const QAction *top : window.menuBar()->actions())
        for (const QAction *item : top->menu()->actions())
            QVERIFY2(item->isSeparator() || rowItems.contains(item), qPrintable(item->text()));
    QStringList buttons;
    // The top panel's buttons come back in child order and are compared with the designed
    // sequence; each text carries its &F mnemonic.
    for (const QToolButton *b : window.findChild<QWidget *>(u"topPanel"_s)->findChildren<QToolButton *>()) {
        QVERIFY2(rowButtons.contains(b), qPrintable(b->text()));
        buttons << b->text();
    }
    QCOMPARE(buttons, (QStringList{u"发卡(&F4)"_s, u"消费(&F5)"_s, u"明细(&F6)"_s, u"密码(&F7)"_s, u"锁屏(&F8)"_s,
                                   u"退出(&F9)"_s, u"便签(&F2)"_s, u"意向(&F3)"_s}));
}

void MainWindowCommandsTest::commandsWithoutWindowStayDisabled()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    for (const MainCommand &c : mainCommands()) {
        // Only OpenWindow commands depend on an installed opener, so the other actions are
        // skipped.
        if (c.action != CommandAction::OpenWindow)
            continue;
        // A key-only item is hidden, and a hidden action reads as disabled;
        // its key is tested in keyOnlyItemsFire. So is an item only a purview
        // shows, which the superuser does not see.
        if (c.item != Shown::Never && c.item != Shown::PurviewOnly)
            QCOMPARE(window.menuItem(c.id)->isEnabled(), static_cast<bool>(c.open));
        // Buttons are checked whatever the item's visibility: each is enabled exactly when the row
        // has an opener.
        if (QToolButton *b = window.toolButton(c.id))
            QCOMPARE(b->isEnabled(), static_cast<bool>(c.open));
    }
    // These commands are handled by the window itself and stay enabled with no opener installed.
    for (const QString &own : {u"exit"_s, u"home-page"_s, u"help"_s, u"skin-1"_s, u"skin-8"_s})
        QVERIFY2(window.menuItem(own)->isEnabled(), qPrintable(own));

    // A window that comes into being enables its item and button.
    OpenCount count;
    // Installing an opener after construction enables both the item and the button at once.
    window.setWindowOpener(u"card-issue"_s, count.opener());
    QVERIFY(window.menuItem(u"card-issue"_s)->isEnabled());
    QVERIFY(window.toolButton(u"card-issue"_s)->isEnabled());
}

void MainWindowCommandsTest::guardedCommands_data()
{
    QTest::addColumn<QString>("how"); // key text, "menu" or "button"
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<bool>("opens");

    const QString op = u"0001"_s;
    // The operator holds other purviews here, so this row shows that only the specific one counts.
    QTest::newRow("F4 without 1010") << u"F4"_s << u"card-issue"_s << op << QList<int>{1020, 4070} << false;
    QTest::newRow("F4 with 1010") << u"F4"_s << u"card-issue"_s << op << QList<int>{1010} << true;
    QTest::newRow("F4 for the superuser") << u"F4"_s << u"card-issue"_s << u"9999"_s << QList<int>{} << true;
    QTest::newRow("F5 without 2010") << u"F5"_s << u"checkout"_s << op << QList<int>{2020} << false;
    QTest::newRow("F5 with 2010") << u"F5"_s << u"checkout"_s << op << QList<int>{2010} << true;
    // Holding 3061 does not stand in for 3060.
    QTest::newRow("F6 without 3060") << u"F6"_s << u"detail-query"_s << op << QList<int>{3061} << false;
    QTest::newRow("F6 with 3060") << u"F6"_s << u"detail-query"_s << op << QList<int>{3060} << true;
    QTest::newRow("F7 without 1030") << u"F7"_s << u"card-password"_s << op << QList<int>{} << false;
    QTest::newRow("F7 with 1030") << u"F7"_s << u"card-password"_s << op << QList<int>{1030} << true;
    QTest::newRow("password button without 1030")
        << u"button"_s << u"card-password"_s << op << QList<int>{1010} << false;
    QTest::newRow("issue button with 1010") << u"button"_s << u"card-issue"_s << op << QList<int>{1010} << true;
    // stock-receipt and supplier-return open with 2010, and 4002 or 4003 alone does not suffice.
    QTest::newRow("stock receipt with 4002 only") << u"menu"_s << u"stock-receipt"_s << op << QList<int>{4002} << false;
    QTest::newRow("stock receipt with 2010") << u"menu"_s << u"stock-receipt"_s << op << QList<int>{2010, 4002} << true;
    QTest::newRow("supplier return with 4003 only")
        << u"menu"_s << u"supplier-return"_s << op << QList<int>{4003} << false;
    QTest::newRow("supplier return with 2010") << u"menu"_s << u"supplier-return"_s << op << QList<int>{2010} << true;
    // oplog opens with no purviews at all.
    QTest::newRow("log list has no explicit test") << u"menu"_s << u"oplog"_s << op << QList<int>{} << true;
}

void MainWindowCommandsTest::guardedCommands()
{
    QFETCH(QString, how);
    QFETCH(QString, id);
    QFETCH(QString, operatorId);
    QFETCH(QList<int>, held);
    QFETCH(bool, opens);
    test::TestEnv env;
    env.ctx.operatorId = operatorId;
    grant(env.db(), operatorId, held);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    OpenCount count;
    // The opener is installed before the trigger, so a passing guard is seen as one counted call.
    window.setWindowOpener(id, count.opener());
    window.show();
    // Key sequences are sent only once the window is active, so its shortcuts can receive them.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (how == u"menu"_s)
        window.menuItem(id)->trigger();
    else if (how == u"button"_s)
        window.toolButton(id)->click();
    else
        QTest::keySequence(&window, QKeySequence::fromString(how));

    QCOMPARE(count.calls, opens ? 1 : 0);
    // A refusal is silent: no message reaches the prompter and no modal dialog is left open.
    QVERIFY(prompter.entries.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void MainWindowCommandsTest::keyOnlyItemsFire_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<bool>("opens");

    QTest::newRow("second contact information")
        << u"Ctrl+Alt+K"_s << u"contact-info-2"_s << u"磁条卡"_s << true << true;
    QTest::newRow("card key, contactless cards") << u"Ctrl+Shift+F10"_s << u"card-key"_s << u"M1卡"_s << true << true;
    // With card kind 磁条卡, card-key is still dispatched but opens nothing, even though an opener is
    // installed.
    QTest::newRow("card key, magnetic cards: nothing")
        << u"Ctrl+Shift+F10"_s << u"card-key"_s << u"磁条卡"_s << true << false;
    QTest::newRow("note pad") << u"F2"_s << u"note-pad"_s << u"磁条卡"_s << true << true;
    QTest::newRow("prospective customers") << u"F3"_s << u"prospects"_s << u"磁条卡"_s << true << true;
}

void MainWindowCommandsTest::keyOnlyItemsFire()
{
    QFETCH(QString, keys);
    QFETCH(QString, id);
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
        window.setWindowOpener(id, count.opener());
    // The spy proves the command was dispatched even when the opener is not called, which
    // separates dispatch from the card-kind guard.
    QSignalSpy triggered(&window, &TfrmVIPMain::commandTriggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Precondition: the menu item is hidden, so only the shortcut can reach the command.
    QVERIFY(!window.menuItem(id)->isVisible());

    QTest::keySequence(&window, QKeySequence::fromString(keys));

    QCOMPARE(triggered.size(), 1);
    // The first argument of commandTriggered is the command id.
    QCOMPARE(triggered[0][0].toString(), id);
    QCOMPARE(count.calls, opens ? 1 : 0);
    QVERIFY(prompter.entries.isEmpty());
}

void MainWindowCommandsTest::pollingPausedWhileWindowOpen_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("ownWindow"); // the real window, else a test opener
    QTest::addColumn<bool>("pollingWhileOpen");
    QTest::newRow("operation log list") << u"oplog"_s << true << false;
    QTest::newRow("screen lock") << u"lock"_s << true << false;
    QTest::newRow("card issue") << u"card-issue"_s << false << false;
    // In rows ending true, the command's window runs while contactless polling continues.
    QTest::newRow("points carry-over keeps polling") << u"points-carry-over"_s << false << true;
    QTest::newRow("expenses keep polling") << u"expenses"_s << false << true;
}

void MainWindowCommandsTest::pollingPausedWhileWindowOpen()
{
    QFETCH(QString, id);
    QFETCH(bool, ownWindow);
    QFETCH(bool, pollingWhileOpen);
    test::TestEnv env;
    // M1卡 makes the window poll the contactless reader once shown, which the check after show
    // confirms.
    env.ctx.cardKind = u"M1卡"_s;
    test::ScriptedPrompter prompter;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    QList<bool> polling;
    if (!ownWindow)
        window.setWindowOpener(id, [&](AppContext &, QWidget *) { polling << window.contactlessPolling(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.contactlessPolling());

    if (ownWindow) {
        // No event loop runs between the trigger and the comparison, so this zero-delay timer can
        // only fire inside the real dialog's modal loop. It samples polling there and then ends
        // the dialog.
        QTimer::singleShot(0, this, [&] {
            QWidget *open = QApplication::activeModalWidget();
            QVERIFY(open);
            polling << window.contactlessPolling();
            // The screen lock is ended by Return in its password field; any other window is simply
            // closed.
            if (auto *lock = qobject_cast<TfrmVipsdpm *>(open))
                QTest::keyClick(lock->findChild<QLineEdit *>(u"password"_s), Qt::Key_Return);
            else
                open->close();
        });
        if (id == u"lock"_s)
            QTest::keyClick(&window, Qt::Key_F8);
        else
            window.menuItem(id)->trigger();
    } else {
        // runCommand dispatches the id directly, with no menu item or key involved.
        window.runCommand(id);
    }

    // Exactly one sample is expected, taken while the window was open, and polling is back on once
    // it is gone.
    QCOMPARE(polling, QList<bool>{pollingWhileOpen});
    QVERIFY(window.contactlessPolling());
    QVERIFY(!QApplication::activeModalWidget());
}

void MainWindowCommandsTest::skinChosenIsStoredAndRestored()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    {
        TfrmVIPMain window(env.ctx, nullptr, &prompter);
        // skin-3 selects look index 2 and stores "2" as sysParam ysb; skins count from 1 and looks
        // from 0.
        window.menuItem(u"skin-3"_s)->trigger();
        QCOMPARE(looks::currentLook(), 2);
        QCOMPARE(settings::sysParam(env.db(), u"ysb"_s), u"2"_s);
        QCOMPARE(QApplication::palette().color(QPalette::Window), looks::look(2).window);
        QCOMPARE(window.findChild<QWidget *>(u"topPanel"_s)->palette().color(QPalette::Window),
                 looks::look(2).topPanel);
        window.menuItem(u"skin-8"_s)->trigger();
        // skin-8 likewise stores 7.
        QCOMPARE(settings::sysParam(env.db(), u"ysb"_s), u"7"_s);
    }
    // Resetting to look 0 means the restarted window can only reach look 7 by reading ysb itself.
    looks::applyLook(0);
    TfrmVIPMain restarted(env.ctx, nullptr, &prompter);
    QCOMPARE(looks::currentLook(), 7);
    QCOMPARE(QApplication::palette().color(QPalette::Base), looks::look(7).base);

    // The eight looks differ from each other.
    QSet<QRgb> windows;
    // The set holds one top-panel colour per look, so a size of 8 needs eight looks with all
    // colours distinct.
    for (int i = 0; i < looks::lookCount(); ++i)
        windows.insert(looks::look(i).topPanel.rgb());
    QCOMPARE(windows.size(), 8);
    QVERIFY(prompter.entries.isEmpty());
}

void MainWindowCommandsTest::queryMenuOpensEveryWindow()
{
    const QStringList captions = {
        QStringLiteral("发卡查询"),   QStringLiteral("充值查询"),   QStringLiteral("换卡查询"),
        QStringLiteral("退卡查询"),   QStringLiteral("冲帐查询"),   QStringLiteral("结转查询"),
        QStringLiteral("兑换查询"),   QStringLiteral("明细查询"),   QStringLiteral("积分增减表"),
        QStringLiteral("支出查询表"), QStringLiteral("消费汇总表"), QStringLiteral("业务员统计"),
        QStringLiteral("交班统计表"), QStringLiteral("进退货查询"), QStringLiteral("盘点信息表"),
        QStringLiteral("销量汇总表"), QStringLiteral("销量排行榜")};
    // Each caption must be a row under 查询统计 and have an opener.
    for (const QString &c : captions) {
        const auto &all = mainCommands();
        const auto row = std::find_if(all.begin(), all.end(), [&](const MainCommand &m) { return m.caption == c; });
        QVERIFY2(row != all.end(), qPrintable(c));
        QCOMPARE(row->menu, QStringLiteral("查询统计"));
        QVERIFY2(row->open, qPrintable(c));
    }
}

QTEST_MAIN(MainWindowCommandsTest)
#include "test_main_window_commands.moc"
