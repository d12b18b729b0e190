/*
 * Drives the card verification dialog, the password change window and the two card-key windows as
 * real, active top-level windows. A simulated card reader is handed to the context through its
 * shared handle, and a scripted prompter records the messages each window raises, so the tests
 * compare its texts with the expected messages. Each test builds a TestEnv, sets the card kind or
 * operator in its context, constructs the window with the prompter, then calls showActive before
 * any key or focus check, because QApplication::focusWidget only reports the right widget once the
 * window is active. The card kind in the context decides which controls appear and whether the
 * contactless poller runs.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/card_layout.h"
#include "cards/card_reader_session.h"
#include "cards/contactless_card_poller.h"
#include "cards/ui/card_key_window.h"
#include "cards/ui/password_window.h"
#include "core/password_hash.h"
#include "core/settings.h"
#include "widgets/card_verify_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Shows the window, makes it the active one and waits for the window system to confirm. Key clicks
// and focus checks depend on an active window, so a window that never becomes active ends the run
// at once instead of producing misleading focus failures.
void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

// Finds a field's caption by searching every QLabel under the window for the one whose buddy is
// that field. It returns an empty string when no label is tied to the field, so a missing buddy
// shows up as a text mismatch.
QString labelFor(QWidget &w, QWidget *field)
{
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->buddy() == field)
            return l->text();
    return {};
}

} // namespace

class CardWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void verifyDialogByKind_data();
    void verifyDialogByKind();
    void verifyDialogEnterAndRefusals();
    void verifyDialogPollFillsTheNumber();
    void passwordWindowModes();
    void passwordWindowEnterWalksAndSaves();
    void cardKeyWindows();
};

void CardWindowsTest::verifyDialogByKind_data()
{
    // Each row pairs a card kind with whether the read button shows and whether the poller starts:
    // the magnetic kind shows neither, IC4442 shows only the button, and M1 shows both.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readButton");
    QTest::addColumn<bool>("polling");
    QTest::newRow("magnetic") << u"磁条卡"_s << false << false;
    QTest::newRow("IC4442") << u"IC4442"_s << true << false;
    QTest::newRow("M1") << u"M1卡"_s << true << true;
}

void CardWindowsTest::verifyDialogByKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, readButton);
    QFETCH(bool, polling);
    test::TestEnv env;
    // The kind is set before the dialog is constructed, and the context is not changed afterwards.
    env.ctx.cardKind = kind;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    test::ScriptedPrompter p;
    TfrmVipKCheck dlg(env.ctx, nullptr, &p);
    showActive(dlg);
    QCOMPARE(dlg.windowTitle(), u"卡验证"_s);
    QCOMPARE(labelFor(dlg, dlg.cardField()), u"会员卡号:"_s);
    QCOMPARE(labelFor(dlg, dlg.passwordField()), u"会员密码:"_s);
    QCOMPARE(dlg.passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.readButton()->isVisible(), readButton);
    // Initial focus lands on the read button when it is shown, and otherwise on the card number
    // field.
    QCOMPARE(QApplication::focusWidget(),
             readButton ? static_cast<QWidget *>(dlg.readButton()) : static_cast<QWidget *>(dlg.cardField()));
    QCOMPARE(dlg.poller()->isActive(), polling);
    // Rejecting the dialog must leave the poller stopped in every row, including the M1 row where
    // it was running.
    dlg.reject();
    QVERIFY(!dlg.poller()->isActive());
}

void CardWindowsTest::verifyDialogEnterAndRefusals()
{
    test::TestEnv env;
    // One default member card is added, and its stored password is replaced with the hash of 246.
    // Card number 80001 is then known, while 80009 is not.
    test::addMemberCard(env.db(), test::MemberCard{});
    exec(env.db(), u"UPDATE CardInfo SET CardPwd=:p"_s, {{u":p"_s, password::hash(u"246"_s)}});
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    test::ScriptedPrompter p;
    TfrmVipKCheck dlg(env.ctx, nullptr, &p);
    showActive(dlg);

    // Enter in either field goes to "确定(&O)"; Enter there presses it.
    QTest::keyClicks(dlg.cardField(), u"80009"_s);
    // Return in the card field only moves focus to OK, without validating: no message has been
    // recorded yet.
    QTest::keyClick(dlg.cardField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.okButton()));
    QVERIFY(p.entries.isEmpty());
    // Return on the focused OK button presses it. The unknown number raises one message, clears
    // the card field and puts focus back there, and the dialog stays open.
    QTest::keyClick(dlg.okButton(), Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"卡号不正确"_s});
    QVERIFY(dlg.cardField()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.cardField()));
    QVERIFY(dlg.isVisible());

    dlg.cardField()->setText(u"80001"_s);
    dlg.passwordField()->setText(u"24"_s);
    // Return in the password field only moves focus to OK, so the explicit click is what
    // validates.
    QTest::keyClick(dlg.passwordField(), Qt::Key_Return);
    dlg.okButton()->click();
    // A wrong password clears only the password field, keeps the card number and focuses the
    // password field for another try.
    QCOMPARE(p.lastText(), u"密码不正确"_s);
    QVERIFY(dlg.passwordField()->text().isEmpty());
    QCOMPARE(dlg.cardField()->text(), u"80001"_s);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.passwordField()));

    // The password field is empty after the refusal, so typing 246 enters exactly the right
    // password.
    QTest::keyClicks(dlg.passwordField(), u"246"_s);
    dlg.okButton()->click();
    // Once accepted, the dialog exposes the verified number through cardNumber().
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.cardNumber(), u"80001"_s);
}

void CardWindowsTest::verifyDialogPollFillsTheNumber()
{
    test::TestEnv env;
    env.ctx.cardKind = u"M1卡"_s;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    // The M1 reader is given its key and opened before the dialog exists. A blank MIFARE image,
    // with the card number's layout written into block 36, is placed in the simulator's folder for
    // the poller to find.
    sim.reader.cardKey = u"FFFFFFFFFFFF"_s;
    openCardReader(env.ctx.cardKind, sim.reader);
    QByteArray image = cardimage::blankMifare();
    cardimage::setMifareBlock(image, 36, cardlayout::mifareBlock(u"80001"_s));
    cardimage::placeMifare(sim.folder(), image);
    test::ScriptedPrompter p;
    TfrmVipKCheck dlg(env.ctx, nullptr, &p);
    showActive(dlg);
    // One poll tick is driven by hand. Reading the card fills the number field and moves focus to
    // OK.
    dlg.poller()->tick();
    QCOMPARE(dlg.cardField()->text(), u"80001"_s);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.okButton()));
}

void CardWindowsTest::passwordWindowModes()
{
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_s;
    env.ctx.operatorId = u"0007"_s;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    test::ScriptedPrompter p;
    {
        // In card mode the number field is editable and focused, the read button shows, and the
        // old, new and confirm fields all hide their input.
        Tfrmxt_XGMM w(env.ctx, PasswordMode::CardPassword, nullptr, &p);
        showActive(w);
        QCOMPARE(w.windowTitle(), u"设置密码"_s);
        QCOMPARE(labelFor(w, w.numberField()), u"会员卡卡号:"_s);
        QCOMPARE(labelFor(w, w.oldField()), u"原密码或身份证："_s);
        QVERIFY(w.readButton()->isVisible());
        QVERIFY(!w.numberField()->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.numberField()));
        for (QLineEdit *f : {w.oldField(), w.newField(), w.confirmField()})
            QCOMPARE(f->echoMode(), QLineEdit::Password);
    }
    {
        // Operator mode fills the number with the context's operator id and makes it read-only. It
        // also hides the read button, keeps the poller stopped and starts focus on the old
        // password.
        Tfrmxt_XGMM w(env.ctx, PasswordMode::OperatorPassword, nullptr, &p);
        showActive(w);
        QCOMPARE(labelFor(w, w.numberField()), u"操作员工号:"_s);
        QCOMPARE(labelFor(w, w.oldField()), u"输入旧密码:"_s);
        QCOMPARE(w.numberField()->text(), u"0007"_s);
        QVERIFY(w.numberField()->isReadOnly());
        QVERIFY(!w.readButton()->isVisible());
        QVERIFY(!w.poller()->isActive());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.oldField()));
    }
}

void CardWindowsTest::passwordWindowEnterWalksAndSaves()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), test::MemberCard{});
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    test::ScriptedPrompter p;
    Tfrmxt_XGMM w(env.ctx, PasswordMode::CardPassword, nullptr, &p);
    showActive(w);
    // Return walks the fields in order: number, old, new, confirm.
    QTest::keyClicks(w.numberField(), u"80001"_s);
    QTest::keyClick(w.numberField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.oldField()));
    // An identity number is given as the old credential, which card mode accepts according to its
    // label.
    QTest::keyClicks(w.oldField(), u"330102199001011234"_s);
    QTest::keyClick(w.oldField(), Qt::Key_Return);
    QTest::keyClicks(w.newField(), u"777"_s);
    QTest::keyClick(w.newField(), Qt::Key_Return);
    QTest::keyClicks(w.confirmField(), u"778"_s);
    // Return in the confirm field tries to save. A confirmation that differs raises one message
    // and keeps focus on the confirm field.
    QTest::keyClick(w.confirmField(), Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"两次输入的密码不同。"_s});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.confirmField()));
    w.confirmField()->setText(u"777"_s);
    // With matching entries the save succeeds, the dialog is accepted, and the stored value is a
    // hash that verifies against 777.
    QTest::keyClick(w.confirmField(), Qt::Key_Return);
    QCOMPARE(p.lastText(), u"会员卡密码修改成功."_s);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(password::verify(u"777"_s, scalar(env.db(), u"SELECT CardPwd FROM CardInfo"_s).toString()));
}

void CardWindowsTest::cardKeyWindows()
{
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_s;
    env.ctx.cardKey = u"FFFFFF"_s;
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    test::ScriptedPrompter p;
    {
        // The 4442 window starts with the context's current key in a field that hides its input.
        TfrmKInitPass w(env.ctx, nullptr, &p);
        showActive(w);
        QCOMPARE(w.windowTitle(), u"4442卡密码"_s);
        QCOMPARE(labelFor(w, w.keyField()), u"请輸入卡初始密码"_s);
        QCOMPARE(w.keyField()->echoMode(), QLineEdit::Password);
        QCOMPARE(w.keyField()->text(), u"FFFFFF"_s);
        w.keyField()->setText(u"12345"_s);
        // A five-character key is refused with a message. The window stays open and the context
        // key is unchanged.
        QTest::keyClick(w.keyField(), Qt::Key_Return);
        QCOMPARE(p.texts(), QStringList{u"卡密码长度只能是6位，"_s});
        QVERIFY(w.isVisible());
        QCOMPARE(env.ctx.cardKey, u"FFFFFF"_s);
        w.keyField()->setText(u"123456"_s);
        // A six-character key is accepted and lands in three places: the context, the simulated
        // reader, and the KOPTYPE system parameter in scrambled form, which is read back through
        // unscrambleKey.
        QTest::keyClick(w.keyField(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(env.ctx.cardKey, u"123456"_s);
        QCOMPARE(sim.reader.cardKey, u"123456"_s);
        QCOMPARE(settings::unscrambleKey(settings::sysParam(env.db(), u"KOPTYPE"_s)), u"123456"_s);
    }
    {
        env.ctx.cardKind = u"M1卡"_s;
        // The M1 window is only constructed, not shown, since its title and label need no focus to
        // check.
        TfrmKInitm1Pass w(env.ctx, nullptr, &p);
        QCOMPARE(w.windowTitle(), u"M1卡密码"_s);
        QCOMPARE(labelFor(w, w.keyField()), u"请输入卡初始密码"_s);
    }
}

QTEST_MAIN(CardWindowsTest)
#include "test_card_windows.moc"
