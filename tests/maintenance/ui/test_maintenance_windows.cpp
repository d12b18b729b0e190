// What only the backup, restore and reset windows do: the proposed name,
// which field a refusal focuses, and the progress bar.
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "maintenance/ui/backup_window.h"
#include "maintenance/ui/restore_window.h"
#include "maintenance/ui/system_reset_window.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

class MaintenanceWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void backupWindowProposesAndCloses();
    void restoreWindowClearsAWrongPassword();
    void resetWindowMovesItsBar();
};

void MaintenanceWindowsTest::backupWindowProposesAndCloses()
{
    test::TestEnv env;
    // Points sysSet.bflj at the temporary folder, with a trailing slash. The backup window builds
    // its proposed file name from that folder.
    exec(env.db(), u"UPDATE sysSet SET bflj=:f WHERE id=1"_s, {{u":f"_s, env.dir.path() + u"/"_s}});
    test::ScriptedPrompter p;
    Tfrmxt_dataBackup w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The proposal is the configured folder joined with a 14-digit stamp and .dat, and the test
    // expects exactly this stamp.
    QCOMPARE(w.fileField()->text(), env.dir.path() + u"/20261213100000.dat"_s);
    // A wrong name keeps the window open on the field.
    w.fileField()->setText(u"x.DAT"_s);
    // A bare name with an upper-case extension is refused; a full path ending in .dat is then
    // accepted.
    w.confirm();
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), w.fileField());
    w.fileField()->setText(env.dir.path() + u"/a.dat"_s);
    // Pressing Return in the field confirms just as the button does. On success the message is
    // shown, the file exists and the window closes.
    QTest::keyClick(w.fileField(), Qt::Key_Return);
    QCOMPARE(p.lastText(), u"备份数据库文件成功."_s);
    QVERIFY(QFile::exists(env.dir.path() + u"/a.dat"_s));
    QVERIFY(!w.isVisible());
}

void MaintenanceWindowsTest::restoreWindowClearsAWrongPassword()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    Tfrmxt_dataBackupsys w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The restore window opens with the keyboard focus already on the password field.
    QCOMPARE(QApplication::focusWidget(), w.passwordField());
    w.passwordField()->setText(u"wrong"_s);
    w.fileField()->setText(u"b.dat"_s);
    w.confirm();
    QCOMPARE(p.lastText(), u"密码不正确。"_s);
    // A wrong password empties the password field and puts focus back on it. The window stays
    // open, so the operator can retype.
    QVERIFY(w.passwordField()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), w.passwordField());
    QVERIFY(w.isVisible());
}

void MaintenanceWindowsTest::resetWindowMovesItsBar()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    Tfrmxt_InitData w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The bar's maximum equals the last progress value reported by the reset (16 steps of 10).
    QCOMPARE(w.progressBar()->maximum(), 150);
    w.passwordField()->setText(u"x"_s);
    w.confirm();
    // A wrong password is refused before either question. The field is cleared and no progress is
    // recorded.
    QVERIFY(w.passwordField()->text().isEmpty());
    QVERIFY(w.progressSeen().isEmpty());
    p.answers = {true, true};
    w.confirm(); // the superuser's empty password
    QCOMPARE(p.texts(), (QStringList{u"密码不正确。"_s, u"系统还原,所有数据将被删除,确定要继续此操作吗?"_s,
                                     u"系统还原后,所有数据将被删除,确定要进行系统还原处理吗?"_s, u"系统还原成功。"_s}));
    // All 16 progress values reach the window, and the bar ends at its maximum before the window
    // closes.
    QCOMPARE(w.progressSeen().size(), 16);
    QCOMPARE(w.progressBar()->value(), 150);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(MaintenanceWindowsTest)
#include "test_maintenance_windows.moc"
