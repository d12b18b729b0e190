/*
 * Drives the issue window Tfrmvip_FK and the recharge window Tfaddmoeny through their widgets, a
 * SimulatedCardReader and a ScriptedPrompter. The checks cover defaults, derived SMS texts, input
 * filtering, focus after refusals and that each operation runs once. Widgets are reached by object
 * name through child. addTypes seeds two card types whose columns feed the issue window's
 * defaults. ImpatientPrompter calls back into the window while a message is shown, standing for a
 * second press during the operation.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/ui/card_issue_window.h"
#include "cards/ui/recharge_window.h"
#include "core/database.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

void addTypes(const QSqlDatabase &db)
{
    // Type columns feed the issue defaults: ysj the amount (￥100.00), clxzsje the gift, clxzsjf
    // the points, clxkyj the deposit and FeeTotal the days to expiry, 365 here.
    exec(db, u"INSERT INTO RebateInfo(TypeName,ysj,clxzsje,clxzsjf,clxkyj,FeeTotal) VALUES('金卡',100,20,50,10,365)"_s);
    // A FeeTotal of 0, which the window turns into an expiry 182500 days ahead.
    exec(db, u"INSERT INTO RebateInfo(TypeName,ysj,clxzsje,clxzsjf,clxkyj,FeeTotal) VALUES('银卡',50,5.5,12.5,0,0)"_s);
}

template <typename T>
T *child(QWidget &w, const char *name)
{
    // Null when no child has that object name.
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Presses the window's button again while a message of the operation is on
// screen, as an impatient operator would while the receipt prints.
class ImpatientPrompter : public test::ScriptedPrompter {
public:
    // Set by a test just before the click; runs at most once.
    std::function<void()> pressAgain;
    void message(const QString &text, const QString &caption, Icon icon) override
    {
        ScriptedPrompter::message(text, caption, icon);
        // std::exchange clears pressAgain before calling it, so a message shown during the second
        // press doesn't trigger a third one.
        if (pressAgain)
            std::exchange(pressAgain, nullptr)();
    }
};

} // namespace

class CardMoneyWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void issueDefaultsFollowTheType();
    void issueSmsTextFollowsItsFields();
    void issueFieldsRefuseColon();
    void issueRefusalFocusesTheField();
    void issueRunsOnce();
    void rechargeLooksUpAndForgets();
    void rechargeEnterChainAndSmsText();
    void rechargeOfACardWithoutExpiryKeepsNoOtherDate();
    void rechargeRunsOnce();
};

void CardMoneyWindowsTest::issueDefaultsFollowTheType()
{
    test::TestEnv env;
    addTypes(env.db());
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    Tfrmvip_FK window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), u"发卡管理"_s);
    QCOMPARE(QApplication::focusWidget(), window.cardNoField());
    auto *type = child<QComboBox>(window, "fcbxCardType");
    QCOMPARE(type->currentText(), u"金卡"_s);
    // The issue amount in the currency form, the other amounts plain.
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtAmount")->text(), u"￥100.00"_s);
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtGift")->text(), u"20.00"_s);
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtPoints")->text(), u"50"_s);
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtDeposit")->text(), u"10.00"_s);
    QCOMPARE(child<QDateTimeEdit>(window, "fdtpExpiry")->dateTime(), env.ctx.now().addDays(365));
    QCOMPARE(child<QLineEdit>(window, "fedtAnniversary")->text(), u"06-02"_s);

    // Changing the type reloads every default from the second type's row.
    type->setCurrentIndex(1);
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtAmount")->text(), u"￥50.00"_s);
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtGift")->text(), u"5.50"_s);
    QCOMPARE(child<QDoubleSpinBox>(window, "fedtPoints")->text(), u"12.5"_s);
    QCOMPARE(child<QDateTimeEdit>(window, "fdtpExpiry")->dateTime(), env.ctx.now().addDays(182500));
    QVERIFY(p.entries.isEmpty());
}

void CardMoneyWindowsTest::issueSmsTextFollowsItsFields()
{
    test::TestEnv env;
    addTypes(env.db());
    // Isset=2 ticks the send box; set1 and set3 frame the placeholders.
    exec(env.db(), u"UPDATE setsms SET Isset=2, set1='您好', set3='。' WHERE PID='Fcardsms'"_s);
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    Tfrmvip_FK window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(child<QWidget>(window, "fchkSendSms")->property("checked").toBool());
    QCOMPARE(window.smsTextField()->toPlainText(), u"您好[会员姓名][会员卡号]。"_s);

    QTest::keyClicks(window.cardNoField(), u"1500"_s);
    // The number stands in for the identity number and the name.
    QCOMPARE(child<QLineEdit>(window, "fedtIdentityNo")->text(), u"1500"_s);
    QCOMPARE(child<QLineEdit>(window, "fedtName")->text(), u"1500"_s);
    // The amount in the text is the issue amount plus the gift, 100 + 20 = 120, with the first sex
    // choice's form of address.
    QCOMPARE(window.smsTextField()->toPlainText(), u"您好1500先生,卡号:1500,金额:120,积分:50。"_s);

    auto *name = child<QLineEdit>(window, "fedtName");
    name->setText(u"王芳"_s);
    child<QComboBox>(window, "fcbxSex")->setCurrentIndex(1);
    child<QDoubleSpinBox>(window, "fedtGift")->setValue(30);
    // Gift 30 gives 100 + 30 = 130, and sex index 1 switches the form of address.
    QCOMPARE(window.smsTextField()->toPlainText(), u"您好王芳女士,卡号:1500,金额:130,积分:50。"_s);
    // The issue amount is not one of the fields the text follows.
    child<QDoubleSpinBox>(window, "fedtAmount")->setValue(200);
    QCOMPARE(window.smsTextField()->toPlainText(), u"您好王芳女士,卡号:1500,金额:130,积分:50。"_s);
    child<QLineEdit>(window, "fedtPassword")->setText(u"1"_s);
    // Editing the password refreshes the text, which then picks up the amount set earlier: 200 +
    // 30 = 230.
    QCOMPARE(window.smsTextField()->toPlainText(), u"您好王芳女士,卡号:1500,金额:230,积分:50。"_s);
}

void CardMoneyWindowsTest::issueFieldsRefuseColon()
{
    test::TestEnv env;
    addTypes(env.db());
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    Tfrmvip_FK window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each of these fields drops a typed colon; the address below keeps it.
    for (const char *name : {"fedtName", "fedtMobile", "fedtQq", "fedtJob", "fedtPostalCode"}) {
        auto *e = child<QLineEdit>(window, name);
        e->clear();
        QTest::keyClicks(e, u"a:b"_s);
        QCOMPARE(e->text(), u"ab"_s);
    }
    auto *address = child<QLineEdit>(window, "fedtAddress");
    QTest::keyClicks(address, u"a:b"_s);
    QCOMPARE(address->text(), u"a:b"_s);
}

void CardMoneyWindowsTest::issueRefusalFocusesTheField()
{
    test::TestEnv env;
    addTypes(env.db());
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.cardId = u"1600"_s;
        return c;
    }());
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    Tfrmvip_FK window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    // Waits for an active window, not just an exposed one, so focusWidget can be compared.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.cardNoField()->setText(u"1600"_s);
    // F2 runs the issue just as the button does.
    QTest::keyClick(&window, Qt::Key_F2);
    QCOMPARE(p.texts(), QStringList{u"卡号已经存在,请重新输入."_s});
    QVERIFY(window.cardNoField()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), window.cardNoField());
    QVERIFY(window.isVisible());

    p.clear();
    window.cardNoField()->setText(u"1601"_s);
    child<QLineEdit>(window, "fedtPassword")->setText(u"1"_s);
    window.issueButton()->click();
    // With only the password filled, the mismatch is reported and focus goes to the confirm field.
    QCOMPARE(p.texts(), QStringList{u"两次密码不一至"_s});
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(window, "fedtConfirm"));
}

void CardMoneyWindowsTest::issueRunsOnce()
{
    test::TestEnv env;
    addTypes(env.db());
    test::SimulatedCardReader sim;
    ImpatientPrompter p;
    Tfrmvip_FK window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.cardNoField()->setText(u"1500"_s);
    // Calls issue() again from inside the success message.
    p.pressAgain = [&] { window.issue(); };
    window.issueButton()->click();
    // One message and one card, so the second call booked nothing.
    QCOMPARE(p.texts(), QStringList{u"发卡成功"_s});
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM CardInfo"_s).toInt(), 1);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(scalar(env.db(), u"SELECT CustomerName FROM CustomerInfo"_s).toString(), u"1500"_s);
    // The log quotes the issue amount as the field shows it.
    QCOMPARE(scalar(env.db(), u"SELECT Description FROM OpLog WHERE PurviewID=1010"_s).toString(),
             u"发卡成功.会员身份证号[1500],卡号[1500]发卡金额:￥100.00"_s);
    // 100.00 in cents.
    QCOMPARE(scalar(env.db(), u"SELECT Balance FROM CardInfo"_s).toLongLong(), 10000);
}

void CardMoneyWindowsTest::rechargeLooksUpAndForgets()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.state = u"已挂失"_s;
        c.kyxq = u"2027-01-31 09:30:00"_s;
        c.notes = u"备"_s;
        return c;
    }());
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    Tfaddmoeny window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), u"卡充值操作"_s);
    QVERIFY(!window.readButton()->isVisible()); // typed card kind
    QCOMPARE(child<QDateTimeEdit>(window, "fdtpExpiry")->date(), QDate(2026, 12, 13));

    QTest::keyClicks(window.cardNoField(), u"80001"_s);
    QTest::keyClick(window.cardNoField(), Qt::Key_Return);
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(child<QLineEdit>(window, "fedtName")->text(), u"张晓梅"_s);
    QCOMPARE(window.stateField()->text(), u"已挂失"_s);
    // The lost state is shown in red.
    QVERIFY(window.stateField()->styleSheet().contains(u"red"_s));
    QCOMPARE(child<QLineEdit>(window, "fedtBalance")->text(), u"1234.56"_s);
    QCOMPARE(child<QLineEdit>(window, "fedtPoints")->text(), u"987.65"_s);
    QCOMPARE(child<QLineEdit>(window, "fedtNotes")->text(), u"备"_s);
    QCOMPARE(child<QLineEdit>(window, "fedtMobile")->text(), u"13812345678"_s);
    QCOMPARE(child<QDateTimeEdit>(window, "fdtpExpiry")->dateTime(), QDateTime(QDate(2027, 1, 31), QTime(9, 30)));
    // After a successful look-up, focus moves to the amount.
    QCOMPARE(QApplication::focusWidget(), window.amountField());

    // Typing another number forgets the card: the recharge is refused.
    window.cardNoField()->setFocus();
    QTest::keyClick(window.cardNoField(), Qt::Key_Backspace);
    // Deleting one character forgets the card and clears its state.
    QVERIFY(!window.card());
    QVERIFY(window.stateField()->text().isEmpty());
    window.okButton()->click();
    QCOMPARE(p.texts(), QStringList{u"请输入会员卡号."_s});
    QCOMPARE(QApplication::focusWidget(), window.cardNoField());

    p.clear();
    window.cardNoField()->setText(u"80009"_s);
    QTest::keyClick(window.cardNoField(), Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"卡号不正确."_s});
    // An unknown number is refused and cleared from the field.
    QVERIFY(window.cardNoField()->text().isEmpty());
}

void CardMoneyWindowsTest::rechargeEnterChainAndSmsText()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    exec(env.db(), u"UPDATE setsms SET set1='A', set2='B', set3='C' WHERE PID='Addmoneysms'"_s);
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    p.answers = {true};
    Tfaddmoeny window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.smsTextField()->toPlainText(), u"A[会员姓名]B[会员卡号]C"_s);
    window.cardNoField()->setText(u"80001"_s);
    QTest::keyClick(window.cardNoField(), Qt::Key_Return);
    window.amountField()->setValue(100);
    // The card-number placeholder expands to the card and money figures: after = 1234.56 + 100.00
    // = 1334.56.
    QCOMPARE(window.smsTextField()->toPlainText(),
             u"AB卡号:80001,操作前:1234.56,增加:100.00,赠送:0.00,操作后:1334.56C"_s);
    // The gift is kept apart (the shop's default): the main account's own figure.
    window.giftField()->setValue(50);
    // Gift 50 is listed as given while the after figure stays at 1334.56.
    QCOMPARE(window.smsTextField()->toPlainText(),
             u"AB卡号:80001,操作前:1234.56,增加:100.00,赠送:50.00,操作后:1334.56C"_s);
    QCOMPARE(window.amountField()->singleStep(), 50.0);

    // Enter walks from amount to gift, notes and description, then presses OK.
    QTest::keyClick(window.amountField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window.giftField());
    QTest::keyClick(window.giftField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(window, "fedtNotes"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto *description = child<QLineEdit>(window, "fedtDescription");
    QCOMPARE(QApplication::focusWidget(), description);
    QTest::keyClick(description, Qt::Key_Return); // presses "确定(&O)"
    QCOMPARE(p.texts(), QStringList({u"确认要充值[100.00]元?"_s, u"充值成功。"_s}));
    // 123456 + 10000 cents; the gift doesn't enter Balance.
    QCOMPARE(scalar(env.db(), u"SELECT Balance FROM CardInfo"_s).toLongLong(), 123456 + 10000);
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void CardMoneyWindowsTest::rechargeOfACardWithoutExpiryKeepsNoOtherDate()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), [] {
        test::MemberCard c;
        c.kyxq = u"2027-01-31 09:30:00"_s;
        return c;
    }());
    test::addMemberCard(env.db(), [] {
        test::MemberCard c;
        c.cardId = u"80002"_s;
        c.kyxq = QString(); // no expiry
        return c;
    }());
    exec(env.db(), u"UPDATE setsms SET set1='', set2='', set3='' WHERE PID='Addmoneysms'"_s);
    test::SimulatedCardReader sim;
    test::ScriptedPrompter p;
    p.answers = {true};
    Tfaddmoeny window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *expiry = child<QDateTimeEdit>(window, "fdtpExpiry");
    // Looking up a card with an expiry and then one without must not leave the first card's date
    // in the field.
    for (const QString &card : {u"80001"_s, u"80002"_s}) {
        window.cardNoField()->setText(card);
        window.lookUp();
    }
    // The field falls back to the context's current date.
    QCOMPARE(expiry->date(), env.ctx.now().date());
    window.recharge();
    // No amount was entered, so 0.00 is confirmed, and the booking still writes the shown date as
    // the card's expiry.
    QCOMPARE(p.texts(), QStringList({u"确认要充值[0.00]元?"_s, u"充值成功。"_s}));
    QCOMPARE(scalar(env.db(), u"SELECT substr(Kyxq,1,10) FROM CardInfo WHERE CardID='80002'"_s).toString(),
             env.ctx.now().date().toString(Qt::ISODate));
}

void CardMoneyWindowsTest::rechargeRunsOnce()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    exec(env.db(), u"UPDATE setsms SET set1='', set2='', set3='' WHERE PID='Addmoneysms'"_s);
    test::SimulatedCardReader sim;
    ImpatientPrompter p;
    // Two yes answers, so a second confirmation would be accepted if it were ever asked.
    p.answers = {true, true};
    Tfaddmoeny window(env.ctx, sim.reader, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.cardNoField()->setText(u"80001"_s);
    window.lookUp();
    window.amountField()->setValue(10);
    // Both the button and a direct call are tried while the success message is up.
    p.pressAgain = [&] {
        window.okButton()->click();
        window.recharge();
    };
    window.recharge();
    QCOMPARE(p.texts(), QStringList({u"确认要充值[10.00]元?"_s, u"充值成功。"_s}));
    // Only one bill despite the extra presses.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM CardBill"_s).toInt(), 1);
}

QTEST_MAIN(CardMoneyWindowsTest)
#include "test_card_money_windows.moc"
