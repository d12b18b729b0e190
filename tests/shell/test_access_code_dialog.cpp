/*
 * Tests which account texts the access-code prompt accepts and how Return moves through its
 * fields. Prompt shows a Tfrmusercheck wired to a ScriptedPrompter, waits for it to become active
 * and looks up its account, password and ok children. A refusal shows up as one entry recorded by
 * the prompter, not as a real message box. Each test makes its own TestEnv, and code() sets the
 * configuration on env.ctx before the Prompt is built.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "shell/access_code_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

struct Prompt {
    explicit Prompt(test::TestEnv &env) : dialog(env.ctx, nullptr, &prompter)
    {
        dialog.show();
        // The focus checks later depend on the window being active; a timeout only warns, so a
        // test that goes on fails at its own focus or key comparisons.
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("prompt did not become active");
        account = dialog.findChild<QLineEdit *>(u"account"_s);
        password = dialog.findChild<QLineEdit *>(u"password"_s);
        ok = dialog.findChild<QPushButton *>(u"ok"_s);
    }
    // Declared before dialog so it is constructed first, because the dialog's initializer is
    // handed its address.
    test::ScriptedPrompter prompter;
    Tfrmusercheck dialog;
    QLineEdit *account = nullptr;
    QLineEdit *password = nullptr;
    QPushButton *ok = nullptr;
};

} // namespace

class AccessCodeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void enterMovesThroughTheFields();
    void code_data();
    void code();
};

void AccessCodeDialogTest::enterMovesThroughTheFields()
{
    test::TestEnv env;
    Prompt p(env);
    QCOMPARE(p.dialog.windowTitle(), u"密码验证"_s);
    QCOMPARE(p.ok->text(), u"确定(&O)"_s);
    QCOMPARE(QApplication::focusWidget(), p.account);
    QTest::keyClicks(p.account, u"qvt583"_s);
    QTest::keyClick(p.account, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), p.password);
    QTest::keyClick(p.password, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), p.ok);
    // Moving to the button does not press it.
    QVERIFY(p.dialog.isVisible());
    // No entry yet, so the password was not judged while Return only moved focus to the button.
    QVERIFY(p.prompter.entries.isEmpty());
    QTest::keyClick(p.ok, Qt::Key_Return);
    QCOMPARE(p.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(p.dialog.accountText(), u"qvt583"_s);
}

void AccessCodeDialogTest::code_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    const QByteArray none;
    // A configured code replaces the built-in one: the last row expects the built-in code to be
    // refused once this is set.
    const QByteArray own("[配置]\n访问码=hy2024\n");
    QTest::newRow("code, empty password") << none << u"qvt583"_s << QString() << true;
    QTest::newRow("code, any password") << none << u"qvt583"_s << u"whatever"_s << true;
    // The built-in code in upper case is refused, so the match is case-sensitive.
    QTest::newRow("upper case") << none << u"QVT583"_s << QString() << false;
    QTest::newRow("code in the password field") << none << u"admin"_s << u"qvt583"_s << false;
    QTest::newRow("empty account") << none << QString() << QString() << false;
    QTest::newRow("configured code") << own << u"hy2024"_s << QString() << true;
    QTest::newRow("built-in code once another is configured") << own << u"qvt583"_s << QString() << false;
}

void AccessCodeDialogTest::code()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    test::TestEnv env;
    env.ctx.setConfig(Config::parse(ini));
    Prompt p(env);
    p.account->setText(account);
    p.password->setText(password);
    p.password->setFocus();
    // The mnemonic presses the button the way a click does, a moment later.
    QTest::keyClick(p.password, Qt::Key_O, Qt::AltModifier);
    // Polls until either outcome appears, since the Alt+O press acts a moment later; without it
    // the checks below would run before the dialog decided.
    QTRY_VERIFY(p.dialog.result() == QDialog::Accepted || !p.prompter.entries.isEmpty());

    QCOMPARE(p.dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(p.dialog.isVisible(), !accepted);
    if (accepted) {
        QVERIFY(p.prompter.entries.isEmpty());
        return;
    }
    // On refusal exactly one information entry is made, the dialog stays open with a Rejected
    // result, and focus goes back to the account field.
    QCOMPARE(p.prompter.entries.size(), 1);
    QCOMPARE(p.prompter.entries[0].text, u"帐号或密码错误."_s);
    QCOMPARE(p.prompter.entries[0].caption, u"提示"_s);
    QCOMPARE(p.prompter.entries[0].icon, Icon::Information);
    QCOMPARE(QApplication::focusWidget(), p.account);
}

QTEST_MAIN(AccessCodeDialogTest)
#include "test_access_code_dialog.moc"
