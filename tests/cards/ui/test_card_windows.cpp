#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "app/password_hash.h"
#include "app/settings.h"
#include "cards/card_layout.h"
#include "cards/card_reader_session.h"
#include "cards/contactless_card_poller.h"
#include "cards/ui/card_key_window.h"
#include "cards/ui/card_verify_dialog.h"
#include "cards/ui/password_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hy;

namespace {

void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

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
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readButton");
    QTest::addColumn<bool>("polling");
    QTest::newRow("magnetic") << u"磁条卡"_qs << false << false;
    QTest::newRow("IC4442") << u"IC4442"_qs << true << false;
    QTest::newRow("M1") << u"M1卡"_qs << true << true;
}

void CardWindowsTest::verifyDialogByKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, readButton);
    QFETCH(bool, polling);
    test::TestEnv env;
    env.ctx.cardKind = kind;
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    TfrmVipKCheck dlg(env.ctx, sim.reader, nullptr, &p);
    showActive(dlg);
    QCOMPARE(dlg.windowTitle(), u"卡验证"_qs);
    QCOMPARE(labelFor(dlg, dlg.cardField()), u"会员卡号:"_qs);
    QCOMPARE(labelFor(dlg, dlg.passwordField()), u"会员密码:"_qs);
    QCOMPARE(dlg.passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.readButton()->isVisible(), readButton);
    QCOMPARE(QApplication::focusWidget(),
             readButton ? static_cast<QWidget *>(dlg.readButton()) : static_cast<QWidget *>(dlg.cardField()));
    QCOMPARE(dlg.poller()->isActive(), polling);
    dlg.reject();
    QVERIFY(!dlg.poller()->isActive());
}

void CardWindowsTest::verifyDialogEnterAndRefusals()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), test::MemberCard{});
    exec(env.db(), u"UPDATE CardInfo SET CardPwd=:p"_qs, {{u":p"_qs, password::hash(u"246"_qs)}});
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    TfrmVipKCheck dlg(env.ctx, sim.reader, nullptr, &p);
    showActive(dlg);

    // Enter in either field goes to "确定(&O)"; Enter there presses it.
    QTest::keyClicks(dlg.cardField(), u"80009"_qs);
    QTest::keyClick(dlg.cardField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.okButton()));
    QVERIFY(p.entries.isEmpty());
    QTest::keyClick(dlg.okButton(), Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"卡号不正确"_qs});
    QVERIFY(dlg.cardField()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.cardField()));
    QVERIFY(dlg.isVisible());

    dlg.cardField()->setText(u"80001"_qs);
    dlg.passwordField()->setText(u"24"_qs);
    QTest::keyClick(dlg.passwordField(), Qt::Key_Return);
    dlg.okButton()->click();
    QCOMPARE(p.lastText(), u"密码不正确"_qs);
    QVERIFY(dlg.passwordField()->text().isEmpty());
    QCOMPARE(dlg.cardField()->text(), u"80001"_qs);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.passwordField()));

    QTest::keyClicks(dlg.passwordField(), u"246"_qs);
    dlg.okButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.cardNumber(), u"80001"_qs);
}

void CardWindowsTest::verifyDialogPollFillsTheNumber()
{
    test::TestEnv env;
    env.ctx.cardKind = u"M1卡"_qs;
    test::SimulatedCardReader sim;
    sim.reader.cardKey = u"FFFFFFFFFFFF"_qs;
    openCardReader(env.ctx.cardKind, sim.reader);
    QByteArray image = cardimage::blankMifare();
    cardimage::setMifareBlock(image, 36, cardlayout::mifareBlock(u"80001"_qs));
    cardimage::placeMifare(sim.folder(), image);
    test::ScriptedPrompter p;
    TfrmVipKCheck dlg(env.ctx, sim.reader, nullptr, &p);
    showActive(dlg);
    dlg.poller()->tick();
    QCOMPARE(dlg.cardField()->text(), u"80001"_qs);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.okButton()));
}

void CardWindowsTest::passwordWindowModes()
{
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_qs;
    env.ctx.operatorId = u"0007"_qs;
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    {
        Tfrmxt_XGMM w(env.ctx, PasswordMode::CardPassword, sim.reader, nullptr, &p);
        showActive(w);
        QCOMPARE(w.windowTitle(), u"设置密码"_qs);
        QCOMPARE(labelFor(w, w.numberField()), u"会员卡卡号:"_qs);
        QCOMPARE(labelFor(w, w.oldField()), u"原密码或身份证："_qs);
        QVERIFY(w.readButton()->isVisible());
        QVERIFY(!w.numberField()->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.numberField()));
        for (QLineEdit *f : {w.oldField(), w.newField(), w.confirmField()})
            QCOMPARE(f->echoMode(), QLineEdit::Password);
    }
    {
        Tfrmxt_XGMM w(env.ctx, PasswordMode::OperatorPassword, sim.reader, nullptr, &p);
        showActive(w);
        QCOMPARE(labelFor(w, w.numberField()), u"操作员工号:"_qs);
        QCOMPARE(labelFor(w, w.oldField()), u"输入旧密码:"_qs);
        QCOMPARE(w.numberField()->text(), u"0007"_qs);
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
    test::ScriptedPrompter p;
    Tfrmxt_XGMM w(env.ctx, PasswordMode::CardPassword, sim.reader, nullptr, &p);
    showActive(w);
    QTest::keyClicks(w.numberField(), u"80001"_qs);
    QTest::keyClick(w.numberField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.oldField()));
    QTest::keyClicks(w.oldField(), u"330102199001011234"_qs);
    QTest::keyClick(w.oldField(), Qt::Key_Return);
    QTest::keyClicks(w.newField(), u"777"_qs);
    QTest::keyClick(w.newField(), Qt::Key_Return);
    QTest::keyClicks(w.confirmField(), u"778"_qs);
    QTest::keyClick(w.confirmField(), Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"两次输入的密码不同。"_qs});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.confirmField()));
    w.confirmField()->setText(u"777"_qs);
    QTest::keyClick(w.confirmField(), Qt::Key_Return);
    QCOMPARE(p.lastText(), u"会员卡密码修改成功."_qs);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(password::verify(u"777"_qs, scalar(env.db(), u"SELECT CardPwd FROM CardInfo"_qs).toString()));
}

void CardWindowsTest::cardKeyWindows()
{
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_qs;
    env.ctx.cardKey = u"FFFFFF"_qs;
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    {
        TfrmKInitPass w(env.ctx, sim.reader, nullptr, &p);
        showActive(w);
        QCOMPARE(w.windowTitle(), u"4442卡密码"_qs);
        QCOMPARE(labelFor(w, w.keyField()), u"请輸入卡初始密码"_qs);
        QCOMPARE(w.keyField()->echoMode(), QLineEdit::Password);
        QCOMPARE(w.keyField()->text(), u"FFFFFF"_qs);
        w.keyField()->setText(u"12345"_qs);
        QTest::keyClick(w.keyField(), Qt::Key_Return);
        QCOMPARE(p.texts(), QStringList{u"卡密码长度只能是6位，"_qs});
        QVERIFY(w.isVisible());
        QCOMPARE(env.ctx.cardKey, u"FFFFFF"_qs);
        w.keyField()->setText(u"123456"_qs);
        QTest::keyClick(w.keyField(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(env.ctx.cardKey, u"123456"_qs);
        QCOMPARE(sim.reader.cardKey, u"123456"_qs);
        QCOMPARE(settings::unscrambleKey(settings::sysParam(env.db(), u"KOPTYPE"_qs)), u"123456"_qs);
    }
    {
        env.ctx.cardKind = u"M1卡"_qs;
        TfrmKInitm1Pass w(env.ctx, sim.reader, nullptr, &p);
        QCOMPARE(w.windowTitle(), u"M1卡密码"_qs);
        QCOMPARE(labelFor(w, w.keyField()), u"请输入卡初始密码"_qs);
    }
}

QTEST_MAIN(CardWindowsTest)
#include "test_card_windows.moc"
