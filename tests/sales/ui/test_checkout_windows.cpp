/*
 * Drives the checkout window Tfrmxf_KXF, the reversal window Tfrmxf_CZ and the expense window
 * Tfzcmoney on a SaleShop fixture, with card reading replaced by a function that returns scripted
 * card numbers. A Till shows one checkout window and collects the messages it sends through its
 * callback. Tests type goods codes, press function keys, switch payment modes and settle, then
 * check grid rows, amounts, focus, prompter texts, card balance and stock. Adding a line takes
 * stock at once, and closing an unsettled sale or reversing a settled one gives it back.
 */
#include "fixtures/sale_fixture.h"
#include "fixtures/scripted_prompter.h"

#include "sales/ui/checkout_window.h"
#include "sales/ui/expense_window.h"
#include "sales/ui/reversal_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

using namespace hy;
using namespace hy::checkout;

namespace {

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

// A verifier that hands out the given card numbers in turn, then cancels.
Tfrmxf_KXF::CardVerifier cards(QStringList ids)
{
    // The list is held by a shared_ptr, so every copy of the returned function takes from one list
    // and each number is handed out once. The QWidget argument is not used.
    auto left = std::make_shared<QStringList>(std::move(ids));
    return [left](QWidget *) -> std::optional<QString> {
        if (left->isEmpty())
            return std::nullopt;
        return left->takeFirst();
    };
}

// The window is built in the member initializer with a callback that captures this. sent is
// declared before w, so it exists before the window can call the callback and outlives it on
// destruction.
struct Till {
    Till(test::SaleShop &shop, QStringList ids, test::ScriptedPrompter &p)
        : w(
              shop.env.ctx, cards(std::move(ids)),
              [this](const QString &m, const QString &t) { sent << m + u("|") + t; }, nullptr, &p)
    {
        showActive(w);
        QTest::qWait(20); // the card choice runs once the window is shown
    }
    QStringList sent;
    Tfrmxf_KXF w;
};

// Types the goods code and adds the goods it finds.
void addByCode(Tfrmxf_KXF &w, const char *code)
{
    auto *e = child<QLineEdit>(w, "fedtCode");
    e->clear();
    QTest::keyClicks(e, QString::fromLatin1(code));
    w.addCurrentGoods();
}

} // namespace

class CheckoutWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheVerifiedCard();
    void invalidCardAsksAgainThenWalkIn();
    void keysAddDeleteAndSettle();
    void modePanels_data();
    void modePanels();
    void walkInCannotPayByCard();
    void closingGivesStockBack();
    void settledSaleTakesNoMoreInput();
    void reversalWindowListsAndReverses();
    void expenseWindowFocusesTheMissingName();
};

// With 80001 verified, the window opens in card mode on the card panel: the change label is
// hidden, the card's balance of 300.00 and discount of 85 are shown, and focus is on fedtCode.
void CheckoutWindowsTest::opensOnTheVerifiedCard()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    Till t(shop, {u("80001")}, p);
    QCOMPARE(t.w.windowTitle(), u("消费"));
    QCOMPARE(child<QComboBox>(t.w, "cbKind")->currentText(), u("卡消费"));
    QCOMPARE(child<QLineEdit>(t.w, "fedtName")->text(), u("张晓梅"));
    QCOMPARE(child<QLineEdit>(t.w, "fedtBalance")->text(), u("300.00"));
    QCOMPARE(child<QLineEdit>(t.w, "fedtDiscount")->text(), u("85"));
    QCOMPARE(t.w.paymentMode(), PaymentMode::Card);
    QCOMPARE(child<QStackedWidget>(t.w, "panels")->currentWidget()->objectName(), u("panelCard"));
    QVERIFY(!child<QLabel>(t.w, "lblChange")->isVisible());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(t.w, "fedtCode"));
    // "应收" takes a direct amount; "实收" follows it and takes no typing.
    auto *pay = child<QLineEdit>(t.w, "fedtPay");
    QVERIFY(!child<QLineEdit>(t.w, "fedtDue")->isReadOnly());
    QVERIFY(pay->isReadOnly());
    pay->setFocus();
    QTest::keyClicks(pay, u("5"));
    QCOMPARE(pay->text(), u("0.00"));
    QVERIFY(p.entries.isEmpty());
}

// Every CardState is set to 已挂失, so 80001 is refused and nope is not a card. The same message
// appears twice, then the empty verifier leaves a walk-in sale in cash mode with the change label
// shown.
void CheckoutWindowsTest::invalidCardAsksAgainThenWalkIn()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    exec(env.db(), u("UPDATE CardInfo SET CardState='已挂失'"));
    Till t(shop, {u("80001"), u("nope")}, p);
    QCOMPARE(p.texts(),
             (QStringList{u("此卡不是有效的卡,请再验证其它的卡。"), u("此卡不是有效的卡,请再验证其它的卡。")}));
    QCOMPARE(child<QComboBox>(t.w, "cbKind")->currentText(), u("散客消费"));
    QVERIFY(child<QLineEdit>(t.w, "fedtCardId")->text().isEmpty());
    QCOMPARE(t.w.paymentMode(), PaymentMode::Cash);
    QCOMPARE(child<QStackedWidget>(t.w, "panels")->currentWidget()->objectName(), u("panelCash"));
    QVERIFY(child<QLabel>(t.w, "lblChange")->isVisible());
}

// Return in fedtCode moves to fedtQuantity, and Return there adds 2 of goods 1001, making fedtDue
// 400.00. With discount 85, the pay and card amounts are 400 × 0.85 = 340.00. Once a line exists,
// fedtDue turns read-only.
void CheckoutWindowsTest::keysAddDeleteAndSettle()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    Till t(shop, {u("80001")}, p);
    auto *code = child<QLineEdit>(t.w, "fedtCode");
    auto *qty = child<QLineEdit>(t.w, "fedtQuantity");
    QTest::keyClicks(code, u("1001"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), qty);
    qty->setText(u("2"));
    QTest::keyClick(qty, Qt::Key_Return); // adds, then back to an empty code
    QCOMPARE(child<QTableView>(t.w, "gridLines")->model()->rowCount(), 1);
    QCOMPARE(QApplication::focusWidget(), code);
    QVERIFY(code->text().isEmpty());
    QCOMPARE(child<QLineEdit>(t.w, "fedtDue")->text(), u("400.00"));
    QCOMPARE(child<QLineEdit>(t.w, "fedtPay")->text(), u("340.00"));
    QCOMPARE(child<QLineEdit>(t.w, "fedtCard")->text(), u("340.00"));
    QVERIFY(child<QLineEdit>(t.w, "fedtDue")->isReadOnly());

    // F2 adds the goods under the cursor (the newest, 2001 is out of stock keeping).
    QTest::keyClicks(code, u("1002"));
    QTest::keyClick(code, Qt::Key_F2);
    QCOMPARE(child<QTableView>(t.w, "gridLines")->model()->rowCount(), 2);
    p.answers = {true};
    QTest::keyClick(code, Qt::Key_F9);
    QCOMPARE(p.texts(), QStringList{u("是否删除消费商品<衬衫>?")});
    QCOMPARE(child<QTableView>(t.w, "gridLines")->model()->rowCount(), 1);
    QCOMPARE(shop.stock(shop.shirt), 10.0);

    // F4 and F6 are sent to fedtCode, yet must move focus to fedtCard and fedtDue.
    QTest::keyClick(code, Qt::Key_F4);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(t.w, "fedtCard"));
    QTest::keyClick(code, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(t.w, "fedtDue"));
    p.clear();
    QTest::keyClick(code, Qt::Key_F5);
    QCOMPARE(p.texts(), QStringList{u("消费完成。")});
    QVERIFY(t.w.isSettled());
    QCOMPARE(t.w.result(), int(QDialog::Accepted));
    // Balance is kept in hundredths: 300.00 is 30000 and the charge of 10965 is 109.65. t.sent
    // stays empty here, unlike in settledSaleTakesNoMoreInput, which enables the Consumesms row
    // first.
    QCOMPARE(shop.card(u("Balance")).toLongLong(), 30000 - 10965);
    QCOMPARE(shop.stock(shop.coat), 9.0);
    QVERIFY(t.sent.isEmpty());
}

// mode is the PaymentMode as an int, in the row order card, cash, credit, voucher, combined,
// waived. field is the one field expected to hold the due amount after the switch, and is empty
// where every field reads 0.00.
void CheckoutWindowsTest::modePanels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("field"); // holds "实收" after the change
    QTest::addColumn<QString>("focus");
    // Enter in "实收" and on: the shown panel's amounts, then the sale remark.
    QTest::addColumn<QStringList>("enterPath");
    const QString remark = u("fedtSaleRemark");
    QTest::newRow("card") << 0 << u("panelCard") << u("fedtCard") << u("fedtCard")
                          << QStringList{u("fedtCard"), u("fedtGift"), remark};
    QTest::newRow("cash") << 1 << u("panelCash") << u("fedtCash") << u("fedtCash")
                          << QStringList{u("fedtCash"), remark};
    QTest::newRow("credit") << 2 << u("panelCredit") << u("fedtCredit") << u("fedtCredit")
                            << QStringList{u("fedtCredit"), remark};
    QTest::newRow("voucher") << 3 << u("panelVoucher") << u("fedtVoucher") << u("fedtVoucher")
                             << QStringList{u("fedtVoucher"), remark};
    QTest::newRow("combined") << 4 << u("panelCombined") << QString() << u("fedtMCard")
                              << QStringList{u("fedtMCard"),    u("fedtMCash"), u("fedtMCredit"),
                                             u("fedtMVoucher"), u("fedtMGift"), remark};
    QTest::newRow("waived") << 5 << u("panelNone") << QString() << remark << QStringList{remark};
}

// Typing 500.00 into fedtCash first shows that a mode change resets the amounts: the chosen
// panel's field gets the coat's 109.65, not 500, and every other field gets 0.00. The change label
// shows only in cash mode.
void CheckoutWindowsTest::modePanels()
{
    QFETCH(int, mode);
    QFETCH(QString, panel);
    QFETCH(QString, field);
    QFETCH(QString, focus);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    Till t(shop, {u("80001")}, p);
    addByCode(t.w, "1002"); // the coat at 85 %: 109.65
    t.w.choosePaymentMode(PaymentMode::Cash);
    child<QLineEdit>(t.w, "fedtCash")->setText(u("500.00"));
    t.w.choosePaymentMode(static_cast<PaymentMode>(mode));
    QCOMPARE(child<QStackedWidget>(t.w, "panels")->currentWidget()->objectName(), panel);
    QCOMPARE(child<QLabel>(t.w, "lblChange")->isVisible(), mode == 1);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Every field outside the chosen panel is zero.
    for (const char *f : {"fedtCard", "fedtGift", "fedtCash", "fedtCredit", "fedtVoucher", "fedtMCard", "fedtMCash",
                          "fedtMCredit", "fedtMVoucher", "fedtMGift"}) {
        const QString expected = QString::fromLatin1(f) == field ? u("109.65") : u("0.00");
        QCOMPARE(child<QLineEdit>(t.w, f)->text(), expected);
    }
    QFETCH(QStringList, enterPath);
    // The Enter walk starts at fedtPay. Each Return must land on the next listed field, ending on
    // the remark without settling or showing any message.
    QWidget *at = child<QLineEdit>(t.w, "fedtPay");
    at->setFocus();
    for (const QString &next : enterPath) {
        QTest::keyClick(at, Qt::Key_Return);
        at = QApplication::focusWidget();
        QCOMPARE(at->objectName(), next);
    }
    QVERIFY(!t.w.isSettled());
    QVERIFY(p.entries.isEmpty());
}

// An empty card list makes a walk-in sale, so card mode is refused with a message and the mode
// stays cash. Cash of 150 against the coat's full price of 129.00 gives change of 21.00, so no
// card discount applies.
void CheckoutWindowsTest::walkInCannotPayByCard()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    Till t(shop, {}, p);
    addByCode(t.w, "1002");
    t.w.choosePaymentMode(PaymentMode::Card);
    QCOMPARE(p.texts(), QStringList{u("散客不能使用会员卡结账")});
    QCOMPARE(t.w.paymentMode(), PaymentMode::Cash);
    auto *cash = child<QLineEdit>(t.w, "fedtCash");
    cash->setText(u("150"));
    QCOMPARE(child<QLabel>(t.w, "lblChange")->text(), u("找零:21.00"));
}

// Adding the coat takes its stock from 10 to 9 before any settle. reject on the unsettled sale
// gives it back and leaves no ConsumeMaster row; this is checked after the inner block has
// destroyed the Till.
void CheckoutWindowsTest::closingGivesStockBack()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    {
        Till t(shop, {u("80001")}, p);
        addByCode(t.w, "1002");
        QCOMPARE(shop.stock(shop.coat), 9.0);
        t.w.reject();
    }
    QCOMPARE(shop.stock(shop.coat), 10.0);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeMaster")).toInt(), 0);
}

// Enabling the Consumesms row of setsms makes settling send one message. Its text joins set1, the
// holder's name, the card number, due 129.00, paid 109.65 and balance 190.35, that is 300.00 −
// 109.65.
void CheckoutWindowsTest::settledSaleTakesNoMoreInput()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    exec(env.db(), u("UPDATE setsms SET Isset=2,set1='您好',set2='',set3='' WHERE PID='Consumesms'"));
    Till t(shop, {u("80001")}, p);
    addByCode(t.w, "1002");
    t.w.settle();
    QVERIFY(t.w.isSettled());
    QCOMPARE(t.sent.size(), 1);
    QVERIFY(
        t.sent[0].startsWith(u("13812345678|您好张晓梅卡号为:80001,应收金额:129.00,实收金额:109.65,卡余额:190.35")));
    // Once the sale is settled, settle, add, delete and reject must all do nothing: CardBill keeps
    // its count, ConsumeDetail keeps one line and the coat stock stays at 9, so rejecting a
    // settled sale returns no stock.
    const int bills = scalar(env.db(), u("SELECT count(*) FROM CardBill")).toInt();
    t.w.settle();
    t.w.addCurrentGoods();
    t.w.deleteCurrentLine();
    t.w.reject();
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM CardBill")).toInt(), bills);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeDetail")).toInt(), 1);
    QCOMPARE(shop.stock(shop.coat), 9.0);
}

// A walk-in coat sale is settled and its Till destroyed first, so the reversal window finds one
// sale with one line.
void CheckoutWindowsTest::reversalWindowListsAndReverses()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    {
        Till t(shop, {}, p);
        addByCode(t.w, "1002");
        t.w.settle();
    }
    p.clear();
    Tfrmxf_CZ w(env.ctx, cards({}), nullptr, &p);
    showActive(w);
    QCOMPARE(w.windowTitle(), u("冲帐处理"));
    auto *sales = child<QTableView>(w, "gridSales");
    QCOMPARE(sales->model()->rowCount(), 1);
    QCOMPARE(child<QTableView>(w, "gridLines")->model()->rowCount(), 1);
    // Choosing card sales with the dialog cancelled goes back to walk-in.
    w.chooseCardSales(true);
    QCOMPARE(child<QComboBox>(w, "cbKind")->currentText(), u("散客消费"));
    QCOMPARE(sales->model()->rowCount(), 1);
    // Answered yes, the reversal empties the list and returns the coat's stock to 10. A second
    // click finds no sale and only reports that.
    p.answers = {true};
    QTest::mouseClick(child<QPushButton>(w, "fbtnReverse"), Qt::LeftButton);
    QCOMPARE(p.texts(), QStringList{u("是否冲销你所选定的消费记录?")});
    QCOMPARE(sales->model()->rowCount(), 0);
    QCOMPARE(shop.stock(shop.coat), 10.0);
    p.clear();
    QTest::mouseClick(child<QPushButton>(w, "fbtnReverse"), Qt::LeftButton);
    QCOMPARE(p.texts(), QStringList{u("没有找到要冲帐的单据。")});
}

// Return walks amount, remark, payee and handler. With the handler empty, the save is refused with
// a message and focus moves to fedtHandler. Once a name is there, Return saves 12.5 into zcqd and
// accepts the dialog.
void CheckoutWindowsTest::expenseWindowFocusesTheMissingName()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    Tfzcmoney w(env.ctx, nullptr, &p);
    showActive(w);
    auto *amount = child<QLineEdit>(w, "fedtAmount");
    amount->setFocus();
    amount->setText(u("12.5"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // remark
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "fedtPayee"));
    qobject_cast<QLineEdit *>(QApplication::focusWidget())->insert(u("王"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // handler empty
    QCOMPARE(p.texts(), QStringList{u("请输入经办人人姓名.")});
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "fedtHandler"));
    qobject_cast<QLineEdit *>(QApplication::focusWidget())->insert(u("李"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(p.lastText(), u("操作成功。"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(scalar(env.db(), u("SELECT Amount FROM zcqd")).toDouble(), 12.5);
}

QTEST_MAIN(CheckoutWindowsTest)
#include "test_checkout_windows.moc"
