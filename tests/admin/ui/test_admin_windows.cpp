// What only the administration windows do: fields, keys, the list moves of
// the permission window, and the second contact window's F5.
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "admin/ui/card_range_window.h"
#include "admin/ui/contact_info_key_window.h"
#include "admin/ui/operator_dialog.h"
#include "admin/ui/permissions_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

class AdminWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void operatorDialogNeverShowsAPassword();
    void superuserCannotBeChanged();
    void permissionsWindowMovesAndSaves();
    void secondContactWindowSavesOnF5();
    void cardRangeWindowAddsOnEnter();
};

void AdminWindowsTest::operatorDialogNeverShowsAPassword()
{
    test::TestEnv env;
    // The stored password is the text 'plain', which the dialog must not display.
    exec(env.db(), u"INSERT INTO Users(UserID,UserName,UserPwd,usertel) VALUES('0001','王芳','plain','123')"_s);
    test::ScriptedPrompter p;
    // Modify mode for 0001 loads that operator's row into the form.
    Tfrmxt_AddCZY dlg(env.ctx, OperatorMode::Modify, u"0001"_s, nullptr, &p);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), u"修改系统帐号"_s);
    // The id cannot be edited while modifying.
    QVERIFY(dlg.field(OperatorForm::userIdField())->isReadOnly());
    QCOMPARE(dlg.field(OperatorForm::nameField())->text(), u"王芳"_s);
    // Both password fields start empty even though a password is stored.
    QVERIFY(dlg.field(OperatorForm::passwordField())->text().isEmpty());
    QVERIFY(dlg.field(OperatorForm::confirmationField())->text().isEmpty());
    // Enter walks the fields.
    QCOMPARE(QApplication::focusWidget(), dlg.field(OperatorForm::nameField()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.field(OperatorForm::passwordField()));
    // A mismatch focuses the confirmation.
    dlg.field(OperatorForm::passwordField())->setText(u"a"_s);
    // Only the password was typed and the confirmation is empty, so save refuses with a prompt and
    // moves the focus to the confirmation.
    dlg.save();
    QCOMPARE(p.lastText(), u"请您确认一下密码正确否."_s);
    QCOMPARE(QApplication::focusWidget(), dlg.field(OperatorForm::confirmationField()));
}

void AdminWindowsTest::superuserCannotBeChanged()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    // Opening 9999 in modify mode shows the prompt during construction and leaves OK disabled.
    Tfrmxt_AddCZY dlg(env.ctx, OperatorMode::Modify, u"9999"_s, nullptr, &p);
    QCOMPARE(p.texts(), QStringList{u"超级用户不能修改自己信息"_s});
    QVERIFY(!dlg.okButton()->isEnabled());
}

void AdminWindowsTest::permissionsWindowMovesAndSaves()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    // 0001 holds nothing; 0002 holds 1010 and 4030.
    exec(db, u"INSERT INTO Users(UserID,UserName) VALUES('0001','王芳'),('0002','李四')"_s);
    exec(db, u"INSERT INTO UserPurviews(UserID,PurviewID) VALUES('0002',1010),('0002',4030)"_s);
    test::ScriptedPrompter p;
    Tfrmxt_qxGL w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The operator list starts on its first row, 0001, so the held list is empty.
    QCOMPARE(w.operatorList()->count(), 2);
    QCOMPARE(w.heldList()->count(), 0);
    const int offered = w.availableList()->count();
    // The window offers 49 purviews in all.
    QCOMPARE(offered, 49);

    // Clicking a name moves it at once.
    QListWidgetItem *first = w.availableList()->item(0);
    QCOMPARE(first->text(), u"发卡管理"_s);
    const QRect r = w.availableList()->visualItemRect(first);
    // A single click at the item's centre moves it; no double click is needed.
    QTest::mouseClick(w.availableList()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(w.heldList()->count(), 1);
    QCOMPARE(w.availableList()->count(), offered - 1);
    // Save replaces 0001's rows with the held list. The first offered item is stored as 1010.
    w.save();
    QCOMPARE(p.lastText(), u"操作员授权操作成功,新权限将在下次登录时生效。"_s);
    QCOMPARE(scalar(db, u"SELECT group_concat(PurviewID) FROM UserPurviews WHERE UserID='0001'"_s).toString(),
             u"1010"_s);

    // The second operator: what it holds, by its key.
    w.operatorList()->setCurrentIndex(1);
    // 0002 has rows 1010 and 4030, yet only one shows as held, and holding all gives exactly the
    // 49 offered. So 4030 is not one of the listed purviews.
    QCOMPARE(w.heldList()->count(), 1);
    w.holdAll();
    QCOMPARE(w.heldList()->count(), offered);
    QCOMPARE(w.availableList()->count(), 0);
    // After emptying the held list and saving, 4030 remains. Save keeps rows the lists do not
    // offer and removes only the listed ones.
    w.holdNone();
    w.save();
    QCOMPARE(scalar(db, u"SELECT group_concat(PurviewID) FROM UserPurviews WHERE UserID='0002'"_s).toString(),
             u"4030"_s);
}

void AdminWindowsTest::secondContactWindowSavesOnF5()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE sysSet SET dltp='login.jpg', pjtp='main.jpg' WHERE id=1"_s);
    test::ScriptedPrompter p;
    TfrmsysSet1 w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The button's text names its F5 key.
    QCOMPARE(w.saveButton()->text(), u"保存(F5)"_s);
    // dltp is shown as a label holding the stored file name and has no edit field.
    QCOMPARE(w.findChild<QLabel *>(u"dltp"_s)->text(), u"login.jpg"_s);
    QVERIFY(!w.field("dltp"));
    w.field("CPName")->setText(u"新店"_s);
    // F5 pressed inside a field saves without a click on the button.
    QTest::keyClick(w.field("CPName"), Qt::Key_F5);
    QCOMPARE(p.texts(), QStringList{u"信息操作成功。"_s});
    // CPName is written and pjtp keeps the value set above.
    QCOMPARE(scalar(env.db(), u"SELECT CPName || '|' || pjtp FROM sysSet WHERE id=1"_s).toString(), u"新店|main.jpg"_s);
    // A successful save closes the window.
    QVERIFY(!w.isVisible());
}

void AdminWindowsTest::cardRangeWindowAddsOnEnter()
{
    test::TestEnv env;
    // One range exists before the window opens, so the model starts with one row.
    exec(env.db(), u"INSERT INTO CardKHD(khdstart,khdend) VALUES('1000','1999')"_s);
    test::ScriptedPrompter p;
    TForm3 w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model()->rowCount(), 1);
    QTest::keyClicks(w.startField(), u"8000"_s);
    // Enter in the start field moves the focus to the end field.
    QTest::keyClick(w.startField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.endField());
    QTest::keyClicks(w.endField(), u"8999"_s);
    // Enter in the end field adds the range.
    QTest::keyClick(w.endField(), Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"设置成功"_s});
    // The list model reloads after the add and now holds both ranges.
    QCOMPARE(w.model()->rowCount(), 2);
}

QTEST_MAIN(AdminWindowsTest)
#include "test_admin_windows.moc"
