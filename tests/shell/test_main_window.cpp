/*
 * Tests the main window: the exit confirmation, the status texts and work area, which toolbar
 * buttons an operator's purviews show, the screen lock and the title centring. Each test builds a
 * TfrmVIPMain on a TestEnv's context with a ScriptedPrompter, whose answers list scripts the
 * replies to questions. The window writes supportText and workArea back into env.ctx and logs a
 * confirmed exit to OpLog, which exitRows counts.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/password_hash.h"
#include "core/purviews.h"
#include "shell/main_window.h"
#include "shell/screen_lock.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Counts only the successful exit row for operator 9999, the operator the test context starts
// with, as the operator panel shows.
int exitRows(const QSqlDatabase &db)
{
    return scalar(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=9090 AND UserID='9999'"
                      u" AND Result='成功' AND Description='当前用户,退出系统.'"_s)
        .toInt();
}

QString labelText(const QWidget &w, const QString &name)
{
    return w.findChild<QLabel *>(name)->text();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void exitAsksFirst_data();
    void exitAsksFirst();
    void statusTexts();
    void toolButtonsFollowPurviews_data();
    void toolButtonsFollowPurviews();
    void lockButtonLocksUntilOwnPassword();
    void titleStaysCentred();
};

void MainWindowTest::exitAsksFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    // Three ways to leave, each with both answers, give six rows; every one expects exactly one
    // question.
    for (const QString &how : {u"close"_s, u"F9"_s, u"button"_s}) {
        QTest::addRow("%s, No", qPrintable(how)) << how << false;
        QTest::addRow("%s, Yes", qPrintable(how)) << how << true;
    }
}

void MainWindowTest::exitAsksFirst()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    // One scripted reply to the exit question: Yes hides the window, logs one row and emits
    // exitConfirmed once, and No changes none of these.
    prompter.answers = {yes};
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    QSignalSpy exited(&window, &TfrmVIPMain::exitConfirmed);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (how == u"close"_s)
        window.close();
    else if (how == u"F9"_s)
        QTest::keyClick(&window, Qt::Key_F9);
    else
        window.toolButton(u"exit"_s)->click();

    QCOMPARE(prompter.entries.size(), 1);
    QCOMPARE(prompter.entries[0].text, u"是否退出本系统?"_s);
    QCOMPARE(prompter.entries[0].caption, u"系统提示"_s);
    QCOMPARE(prompter.entries[0].icon, Icon::Information);
    QVERIFY(prompter.entries[0].question);
    QCOMPARE(window.isVisible(), !yes);
    QCOMPARE(exitRows(env.db()), yes ? 1 : 0);
    QCOMPARE(exited.size(), yes ? 1 : 0);
}

void MainWindowTest::statusTexts()
{
    test::TestEnv env;
    // The configured company text fills the support panel until sysSet holds support details;
    // after the update below, the panel shows text built from sysSet.
    env.ctx.setConfig(Config::parse("[配置]\n单位信息=华元服饰\n"));
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.resize(1000, 700);
    window.show();

    QCOMPARE(window.windowTitle(), u"欢迎使用服装专卖店会员积分管理系统"_s);
    QCOMPARE(labelText(window, u"title"_s), u"服装专卖店会员积分管理系统"_s);
    QCOMPARE(labelText(window, u"operatorPanel"_s), u"操作员:[9999]"_s);
    QCOMPARE(labelText(window, u"supportPanel"_s), u"华元服饰"_s);

    exec(env.db(), u"UPDATE sysSet SET SoftMainName=:n, CPName=:c, Tel=:t WHERE id=1"_s,
         {{u":n"_s, u"华元会员系统"_s}, {u":c"_s, u"华元软件"_s}, {u":t"_s, u"0571-1"_s}});
    // The test clock moves five seconds, which the time panel shows at its next refresh.
    env.clock->advanceSecs(5);
    window.refreshStatus();
    // The second tick makes the support and title checks below look at text that was built again,
    // not at the first tick's output.
    window.refreshStatus();
    QCOMPARE(window.windowTitle(), u"欢迎使用华元会员系统"_s);
    QCOMPARE(labelText(window, u"title"_s), u"华元会员系统"_s);
    QCOMPARE(labelText(window, u"timePanel"_s), u"当前时间:2026/12/13 10:00:05"_s);
    // Rebuilt every tick, never added to what the last tick showed.
    QCOMPARE(labelText(window, u"supportPanel"_s), u"技术支持:华元软件  联系电话:0571-1  "_s);
    QCOMPARE(env.ctx.supportText, u"技术支持:华元软件  联系电话:0571-1  "_s);

    // The work area is the client panel down to the quick lookup group, where
    // they are on the screen.
    auto *client = window.findChild<QLabel *>(u"clientPanel"_s);
    auto *lookup = window.findChild<QWidget *>(u"lookupGroup"_s);
    const QPoint clientAt = client->mapToGlobal(QPoint(0, 0));
    QCOMPARE(env.ctx.workArea.left, clientAt.x());
    QCOMPARE(env.ctx.workArea.top, clientAt.y());
    // The work area ends where the lookup group starts in global coordinates, so its height is the
    // distance between the two.
    QCOMPARE(env.ctx.workArea.top + env.ctx.workArea.height, lookup->mapToGlobal(QPoint(0, 0)).y());
    QVERIFY(env.ctx.workArea.height > 0);
}

void MainWindowTest::toolButtonsFollowPurviews_data()
{
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QStringList>("visible");
    const QStringList forAll{u"锁屏(&F8)"_s, u"退出(&F9)"_s, u"便签(&F2)"_s, u"意向(&F3)"_s};
    // The superuser holds no purview rows yet sees all four purview buttons, while 0001 with none
    // sees only the four shown to everyone.
    QTest::newRow("superuser") << u"9999"_s << QList<int>{}
                               << QStringList{u"发卡(&F4)"_s, u"消费(&F5)"_s, u"明细(&F6)"_s, u"密码(&F7)"_s} + forAll;
    QTest::newRow("no purviews") << u"0001"_s << QList<int>{} << forAll;
    QTest::newRow("card issue and detail query")
        << u"0001"_s << QList<int>{1010, 3060} << QStringList{u"发卡(&F4)"_s, u"明细(&F6)"_s} + forAll;
    QTest::newRow("checkout and card password")
        << u"0001"_s << QList<int>{2010, 1030} << QStringList{u"消费(&F5)"_s, u"密码(&F7)"_s} + forAll;
}

void MainWindowTest::toolButtonsFollowPurviews()
{
    QFETCH(QString, operatorId);
    QFETCH(QList<int>, held);
    QFETCH(QStringList, visible);
    test::TestEnv env;
    env.ctx.operatorId = operatorId;
    // The window is never shown; isVisibleTo judges each button as it would be if the window were
    // shown.
    for (int p : held)
        exec(env.db(), u"INSERT INTO UserPurviews(UserID,PurviewID) VALUES(:u,:p)"_s,
             {{u":u"_s, operatorId}, {u":p"_s, p}});
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    QStringList shown;
    for (const QToolButton *b : window.findChild<QWidget *>(u"topPanel"_s)->findChildren<QToolButton *>())
        if (b->isVisibleTo(&window))
            shown << b->text();
    // QCOMPARE on lists is order-sensitive, so the expected texts follow the buttons' child order,
    // with the always-shown ones last.
    QCOMPARE(shown, visible);
}

void MainWindowTest::lockButtonLocksUntilOwnPassword()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE Users SET UserPwd=:p WHERE UserID='9999'"_s, {{u":p"_s, password::hash(u"k9"_s)}});
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QStringList seen;
    // F8 opens the lock modally, and keyClick only returns after the lock closes; the zero timer
    // runs inside that modal loop to type into the lock, so seen is filled by the time keyClick
    // returns.
    QTimer::singleShot(0, this, [&] {
        auto *lock = qobject_cast<TfrmVipsdpm *>(QApplication::activeModalWidget());
        QVERIFY(lock);
        auto *field = lock->findChild<QLineEdit *>(u"password"_s);
        field->setText(u"wrong"_s);
        QTest::keyClick(field, Qt::Key_Return);
        // A wrong password leaves the lock up without any prompter entry, as checked after F8
        // returns.
        seen << (lock->isVisible() ? u"locked"_s : u"open"_s);
        field->setText(u"k9"_s);
        QTest::keyClick(field, Qt::Key_Return);
        seen << (lock->isVisible() ? u"locked"_s : u"open"_s);
    });
    QTest::keyClick(&window, Qt::Key_F8);
    QCOMPARE(seen, (QStringList{u"locked"_s, u"open"_s}));
    QVERIFY(prompter.entries.isEmpty());
    QVERIFY(window.isVisible());
}

void MainWindowTest::titleStaysCentred()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.resize(900, 600);
    window.show();
    auto *client = window.findChild<QLabel *>(u"clientPanel"_s);
    auto *title = window.findChild<QLabel *>(u"title"_s);
    // The window is widened and then narrowed; QTRY_COMPARE waits until the layout has applied
    // each width, and one pixel of slack allows for the integer halving of the width.
    for (int width : {1400, 1000}) {
        window.resize(width, 700);
        QTRY_COMPARE(client->width(), width);
        QVERIFY(qAbs(title->geometry().center().x() - client->width() / 2) <= 1);
    }
}

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
