/*
 * Tests the operator sign-in dialog against a test database: which name and password sign in, how
 * Enter, F5 and the login button submit, what gets logged, and how the picture and F1 help behave.
 * addOperator seeds Users rows, Login shows a TfrmYHDL with a ScriptedPrompter and finds its
 * operator list and password field, and signInRows counts the OpLog rows with PurviewID 9010 that
 * a successful sign-in writes. Tests that check who signed in clear env.ctx.operatorId first, so
 * that only the dialog can set it.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/password_hash.h"
#include "shell/login_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// storedPassword is written as given, so callers pass password::hash(...) for hashed rows or plain
// text for the old-style row the dialog must still accept.
void addOperator(const QSqlDatabase &db, const QString &id, const QString &name, const QString &storedPassword)
{
    exec(db, u"INSERT INTO Users(UserID,UserName,UserPwd) VALUES(:i,:n,:p)"_s,
         {{u":i"_s, id}, {u":n"_s, name}, {u":p"_s, storedPassword}});
}

int signInRows(const QSqlDatabase &db)
{
    return scalar(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=9010"_s).toInt();
}

struct Login {
    explicit Login(test::TestEnv &env) : dialog(env.ctx, nullptr, &prompter)
    {
        dialog.show();
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("login dialog did not become active");
        operators = dialog.findChild<QComboBox *>(u"operators"_s);
        password = dialog.findChild<QLineEdit *>(u"password"_s);
    }
    // Declared before dialog so it exists when the dialog's initializer takes its address.
    test::ScriptedPrompter prompter;
    TfrmYHDL dialog;
    QComboBox *operators = nullptr;
    QLineEdit *password = nullptr;
};

} // namespace

class LoginDialogTest : public QObject {
    Q_OBJECT
private slots:
    void startsInPasswordAndEnterInListMovesOn();
    void signIn_data();
    void signIn();
    void emptyOperatorTable();
    void failedLogWriteSignsNobodyIn();
    void picture_data();
    void picture();
    void f1OpensHelp();
};

void LoginDialogTest::startsInPasswordAndEnterInListMovesOn()
{
    test::TestEnv env;
    Login l(env);
    QCOMPARE(l.dialog.windowTitle(), u"系统登录"_s);
    QCOMPARE(l.dialog.findChild<QLabel *>(u"welcome"_s)->text(), u"欢迎使用服装专卖店会员积分管理系统"_s);
    QCOMPARE(QApplication::focusWidget(), l.password);

    // Return in the operator list only moves focus to the password field: no check is made, so
    // there is no message and no log row.
    l.operators->setFocus();
    QTest::keyClick(l.operators, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), l.password);
    QVERIFY(l.prompter.entries.isEmpty());
    QVERIFY(l.dialog.isVisible());
    QCOMPARE(signInRows(env.db()), 0);
}

void LoginDialogTest::signIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");      // enter | f5 | button
    // An empty QString in this column means the row expects a refusal.
    QTest::addColumn<QString>("signedIn"); // operator id, "" when refused

    // The 9999 operator is already in the test database; signIn adds only 0001 to 0004.
    QTest::newRow("superuser, empty password, Enter") << u"系统管理员"_s << QString() << u"enter"_s << u"9999"_s;
    QTest::newRow("F5 while in the list") << u"收银员"_s << u"abc123"_s << u"f5"_s << u"0001"_s;
    QTest::newRow("login button") << u"收银员"_s << u"abc123"_s << u"button"_s << u"0001"_s;
    QTest::newRow("wrong password") << u"收银员"_s << u"abc12"_s << u"enter"_s << QString();
    QTest::newRow("passwords are case-sensitive") << u"收银员"_s << u"ABC123"_s << u"enter"_s << QString();
    QTest::newRow("another operator's password") << u"系统管理员"_s << u"abc123"_s << u"enter"_s << QString();
    // Two operators share this name, and the password decides which id signs in.
    QTest::newRow("shared name: the matching one signs in") << u"店长"_s << u"b2"_s << u"enter"_s << u"0003"_s;
    QTest::newRow("plain stored password still works") << u"老员工"_s << u"old"_s << u"enter"_s << u"0004"_s;
}

void LoginDialogTest::signIn()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, signedIn);

    test::TestEnv env;
    env.ctx.operatorId.clear();
    addOperator(env.db(), u"0001"_s, u"收银员"_s, password::hash(u"abc123"_s));
    addOperator(env.db(), u"0002"_s, u"店长"_s, password::hash(u"a1"_s));
    addOperator(env.db(), u"0003"_s, u"店长"_s, password::hash(u"b2"_s));
    addOperator(env.db(), u"0004"_s, u"老员工"_s, u"old"_s);
    Login l(env);
    // findText returns the first entry with the name, but the shared-name row still expects 0003,
    // so selecting an entry does not settle which operator signs in.
    l.operators->setCurrentIndex(l.operators->findText(name));
    QTest::keyClicks(l.password, typed);

    if (how == u"enter"_s) {
        QTest::keyClick(l.password, Qt::Key_Return);
    } else if (how == u"f5"_s) {
        // F5 is pressed with focus in the list, not in the password field, to show that it submits
        // from there too.
        l.operators->setFocus();
        QTest::keyClick(l.operators, Qt::Key_F5);
    } else {
        l.dialog.findChild<QPushButton *>(u"login"_s)->click();
    }

    if (signedIn.isEmpty()) {
        QVERIFY(l.dialog.isVisible());
        QCOMPARE(l.dialog.result(), int(QDialog::Rejected));
        QCOMPARE(env.ctx.operatorId, QString());
        QCOMPARE(l.prompter.entries.size(), 1);
        QCOMPARE(l.prompter.entries[0].text, u"帐号或密码错误,请重输入."_s);
        QCOMPARE(l.prompter.entries[0].caption, u"系统提示"_s);
        QCOMPARE(l.prompter.entries[0].icon, Icon::Information);
        QCOMPARE(QApplication::focusWidget(), l.password);
        // After a refusal the typed password is selected, so the next typing replaces it.
        QCOMPARE(l.password->selectedText(), typed);
        QCOMPARE(signInRows(env.db()), 0);
        return;
    }
    QVERIFY(l.prompter.entries.isEmpty());
    QCOMPARE(l.dialog.result(), int(QDialog::Accepted));
    QVERIFY(!l.dialog.isVisible());
    QCOMPARE(env.ctx.operatorId, signedIn);
    const QSqlDatabase db = env.db();
    QSqlQuery q = exec(db, u"SELECT UserID, Result, Description FROM OpLog WHERE PurviewID=9010"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), signedIn);
    QCOMPARE(q.value(1).toString(), u"成功"_s);
    QCOMPARE(q.value(2).toString(), u"登录成功,操作员登录成功."_s);
    // No second row, so a sign-in logs exactly once.
    QVERIFY(!q.next());
    // A plain stored password is replaced by its hash once it matched.
    QVERIFY(
        password::isHash(scalar(db, u"SELECT UserPwd FROM Users WHERE UserID=:u"_s, {{u":u"_s, signedIn}}).toString()));
}

void LoginDialogTest::emptyOperatorTable()
{
    test::TestEnv env;
    env.ctx.operatorId.clear();
    exec(env.db(), u"DELETE FROM Users"_s);
    Login l(env);
    QCOMPARE(l.operators->count(), 0);
    // Each pass presses both Enter and F5, so the two passes give four refusals; with no operators
    // every attempt is refused.
    for (const QString &typed : {QString(), u"x"_s}) {
        l.password->setText(typed);
        QTest::keyClick(l.password, Qt::Key_Return);
        QTest::keyClick(l.password, Qt::Key_F5);
    }
    QCOMPARE(l.prompter.texts(), QStringList(4, u"帐号或密码错误,请重输入."_s));
    QVERIFY(l.dialog.isVisible());
    QCOMPARE(env.ctx.operatorId, QString());
}

void LoginDialogTest::failedLogWriteSignsNobodyIn()
{
    test::TestEnv env;
    env.ctx.operatorId.clear();
    Login l(env);
    // The table is dropped after the dialog is built, so only the log write at sign-in can fail;
    // that gives an Error entry, the dialog stays open and operatorId stays empty.
    exec(env.db(), u"DROP TABLE OpLog"_s);
    QTest::keyClick(l.password, Qt::Key_Return);
    QCOMPARE(l.prompter.entries.size(), 1);
    QCOMPARE(l.prompter.entries[0].icon, Icon::Error);
    QVERIFY(l.dialog.isVisible());
    QCOMPARE(env.ctx.operatorId, QString());
}

void LoginDialogTest::picture_data()
{
    QTest::addColumn<QString>("content"); // png | junk | none
    QTest::addColumn<bool>("shown");
    QTest::newRow("a readable picture") << u"png"_s << true;
    QTest::newRow("a file that is no picture") << u"junk"_s << false;
    QTest::newRow("no file") << u"none"_s << false;
}

void LoginDialogTest::picture()
{
    QFETCH(QString, content);
    QFETCH(bool, shown);
    test::TestEnv env;
    // dltp names the picture file, which is looked up under env.ctx.path; the none row writes no
    // file.
    exec(env.db(), u"UPDATE sysSet SET dltp=:d WHERE id=1"_s, {{u":d"_s, u"login.jpg"_s}});
    const QString file = env.ctx.path(u"login.jpg"_s);
    if (content == u"png"_s) {
        QImage img(300, 100, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(file, "PNG"));
    } else if (content == u"junk"_s) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The test expects these bytes to be refused as a picture, leaving the label hidden with a
        // null pixmap.
        f.write(QByteArray(4096, '\xFF'));
    }
    Login l(env);
    auto *picture = l.dialog.findChild<QLabel *>(u"picture"_s);
    QCOMPARE(picture->isVisible(), shown);
    QCOMPARE(!picture->pixmap().isNull(), shown);
}

void LoginDialogTest::f1OpensHelp()
{
    test::TestEnv env;
    // The shop's own help file, which goes before a manual installed with
    // the programs.
    {
        QFile help(env.ctx.path(u"mirn.chm"_s));
        QVERIFY(help.open(QIODevice::WriteOnly));
    }
    Login l(env);
    QList<QUrl> opened;
    // Replacing the opener makes F1 record the URL instead of launching a viewer; returning true
    // reports that it opened.
    l.dialog.setUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    QTest::keyClick(l.password, Qt::Key_F1);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(env.ctx.path(u"mirn.chm"_s))});
    QVERIFY(l.dialog.isVisible());
}

QTEST_MAIN(LoginDialogTest)
#include "test_login_dialog.moc"
