/*
 * Checks the lock dialog TfrmVipsdpm. It must ignore every way of being closed and unlock only
 * when the typed text matches the password of the operator in ctx.operatorId. Each test stores a
 * hash for user 9999 with password::hash and shows the dialog with a ScriptedPrompter. It then
 * drives the line edit named "password". An empty prompter shows that no message was popped, and
 * an unchanged OpLog count shows that no log row was written.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/password_hash.h"
#include "shell/screen_lock.h"

#include <QLineEdit>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Counts OpLog rows so a test can compare the count before and after an attempt.
int logRows(const QSqlDatabase &db)
{
    return scalar(db, u"SELECT count(*) FROM OpLog"_s).toInt();
}

} // namespace

class ScreenLockTest : public QObject {
    Q_OBJECT
private slots:
    void closeRequestsAreIgnored_data();
    void closeRequestsAreIgnored();
    void unlocksOnlyWithOwnPassword_data();
    void unlocksOnlyWithOwnPassword();
};

void ScreenLockTest::closeRequestsAreIgnored_data()
{
    // Each row names one way of trying to leave the dialog, handled by the if chain in the test.
    QTest::addColumn<QString>("how");
    QTest::newRow("close command") << u"close"_s;
    QTest::newRow("Alt+F4") << u"altf4"_s;
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("Enter with nothing typed") << u"enter"_s;
    QTest::newRow("reject") << u"reject"_s;
}

void ScreenLockTest::closeRequestsAreIgnored()
{
    QFETCH(QString, how);
    test::TestEnv env;
    exec(env.db(), u"UPDATE Users SET UserPwd=:p WHERE UserID='9999'"_s, {{u":p"_s, password::hash(u"k9"_s)}});
    test::ScriptedPrompter prompter;
    TfrmVipsdpm lock(env.ctx, nullptr, &prompter);
    lock.show();
    QVERIFY(QTest::qWaitForWindowActive(&lock));
    QCOMPARE(lock.windowTitle(), u"锁屏"_s);
    // The window must not offer a close button in its title bar.
    QVERIFY(!(lock.windowFlags() & Qt::WindowCloseButtonHint));
    auto *field = lock.findChild<QLineEdit *>(u"password"_s);
    QCOMPARE(QApplication::focusWidget(), field);

    if (how == u"close"_s)
        QVERIFY(!lock.close());
    else if (how == u"altf4"_s)
        QTest::keyClick(field, Qt::Key_F4, Qt::AltModifier);
    else if (how == u"escape"_s)
        QTest::keyClick(field, Qt::Key_Escape);
    else if (how == u"enter"_s)
        QTest::keyClick(field, Qt::Key_Return);
    else
        lock.reject();
    QVERIFY(lock.isVisible());
    QVERIFY(!lock.unlocked());
    QVERIFY(prompter.entries.isEmpty());
}

void ScreenLockTest::unlocksOnlyWithOwnPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("own password") << u"abc123"_s << true;
    QTest::newRow("superuser's password") << u"k9"_s << false;
    // Operator 0002 has the hash of an empty string. Typing nothing must still fail, because only
    // the current operator 0001 counts.
    QTest::newRow("other operator's empty password") << QString() << false;
    // Case and a trailing space are not ignored when matching.
    QTest::newRow("different case") << u"ABC123"_s << false;
    QTest::newRow("trailing space") << u"abc123 "_s << false;
}

void ScreenLockTest::unlocksOnlyWithOwnPassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);
    test::TestEnv env;
    // Superuser 9999 gets the password k9, so the test can show that another account's password
    // does not unlock.
    exec(env.db(), u"UPDATE Users SET UserPwd=:p WHERE UserID='9999'"_s, {{u":p"_s, password::hash(u"k9"_s)}});
    exec(env.db(), u"INSERT INTO Users(UserID,UserName,UserPwd) VALUES('0001','收银员',:p),('0002','店长',:e)"_s,
         {{u":p"_s, password::hash(u"abc123"_s)}, {u":e"_s, password::hash(QString())}});
    // Sets the locked operator. The last checks confirm that unlocking never switches to another
    // operator.
    env.ctx.operatorId = u"0001"_s;
    const int rowsBefore = logRows(env.db());

    test::ScriptedPrompter prompter;
    TfrmVipsdpm lock(env.ctx, nullptr, &prompter);
    lock.show();
    QVERIFY(QTest::qWaitForWindowActive(&lock));
    auto *field = lock.findChild<QLineEdit *>(u"password"_s);
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);

    QCOMPARE(lock.unlocked(), unlocks);
    QCOMPARE(lock.isVisible(), !unlocks);
    // The result is Accepted on unlock and Rejected otherwise. A failed attempt keeps the dialog
    // open with the typed text still in the field.
    QCOMPARE(lock.result(), int(unlocks ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY(prompter.entries.isEmpty());
    if (!unlocks)
        QCOMPARE(field->text(), typed);
    QCOMPARE(env.ctx.operatorId, u"0001"_s);
    QCOMPARE(logRows(env.db()), rowsBefore);
}

QTEST_MAIN(ScreenLockTest)
#include "test_screen_lock.moc"
