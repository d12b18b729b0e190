#pragma once

#include "sales/settlement.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace hy {

class AppContext;
class Prompter;
class QueryTableModel;
class SaleLinesModel;
class SaleLinesView;

// The till ("消费"): the member's card or a walk-in customer, goods lines,
// totals, the six payment modes and settlement with receipt and message.
class Tfrmxf_KXF : public QDialog {
    Q_OBJECT
public:
    // Runs the card verification dialog; the verified card number, or
    // nothing when it was cancelled.
    using CardVerifier = std::function<std::optional<QString>(QWidget *parent)>;
    // Sends the member's message once the sale is recorded.
    using SmsSender = std::function<void(const QString &mobile, const QString &text)>;

    Tfrmxf_KXF(AppContext &ctx, CardVerifier verifier, SmsSender sms, QWidget *parent = nullptr,
               Prompter *prompter = nullptr);
    ~Tfrmxf_KXF() override;

    // Opens the till modally; true when a sale was settled.
    static bool run(AppContext &ctx, CardVerifier verifier, SmsSender sms, QWidget *parent);
    // The same with the card verification dialog and the web SMS gateway.
    static bool open(AppContext &ctx, QWidget *parent);
    // The card verification dialog as the till asks for a card.
    static CardVerifier cardVerificationDialog(AppContext &ctx);

    qint64 saleNumber() const { return m_sale; }
    bool isSettled() const { return m_settled; }
    checkout::PaymentMode paymentMode() const { return m_mode; }

    // The steps the keys and buttons run.
    void chooseKind(checkout::SaleKind kind);
    void addCurrentGoods(bool fromQuantity = false);
    void deleteCurrentLine();
    void settle();
    void choosePaymentMode(checkout::PaymentMode mode);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void installKeys();
    void openSale();
    void selectCard();
    void applyCard(const checkout::SaleCard &card, bool fromFailedCard);
    void switchToWalkIn(bool fromFailedCard);
    void showCard();
    void searchGoods();
    void reloadLines();
    void refreshTotals();
    void updateTotalsEditable(bool deletedLast = false);
    void showPanelFor(checkout::PaymentMode mode);
    void setPayment(const checkout::Payment &p);
    checkout::Payment payment() const;
    void updateChange();
    void recomposeSms();
    void dueTyped();
    void payTyped();
    void storeCardRemark();
    void focusField(const QString &field);
    void focusAmountField();
    bool editLine(qint64 lineId, checkout::LineColumn column, const QVariant &value);
    int currentGoodsId() const;

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    CardVerifier m_verifier;
    SmsSender m_sms;

    checkout::CheckoutSettings m_settings;
    checkout::SaleCard m_card;
    checkout::PaymentMode m_mode = checkout::PaymentMode::Card;
    qint64 m_sale = 0;
    bool m_shownOnce = false;
    bool m_settling = false;
    bool m_settled = false;

    // Member
    QComboBox *m_kind = nullptr;
    QLineEdit *m_cardId = nullptr;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_typeName = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_points = nullptr;
    QPlainTextEdit *m_cardRemark = nullptr;
    QLineEdit *m_memberKey = nullptr;
    QLineEdit *m_birthday = nullptr;
    QLabel *m_photo = nullptr;
    QLineEdit *m_expiry = nullptr;
    QLineEdit *m_gift = nullptr;
    QLineEdit *m_mobile = nullptr;
    // Goods and lines
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_code = nullptr;
    QTableView *m_goods = nullptr;
    QueryTableModel *m_goodsModel = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    SaleLinesView *m_lines = nullptr;
    SaleLinesModel *m_linesModel = nullptr;
    // Totals and payment
    QLineEdit *m_due = nullptr;
    QLineEdit *m_pay = nullptr;
    QComboBox *m_modeBox = nullptr;
    QStackedWidget *m_panels = nullptr;
    QLabel *m_giftLabel = nullptr;
    QLineEdit *m_cardAmount = nullptr;
    QLineEdit *m_giftAmount = nullptr;
    QLineEdit *m_cash = nullptr;
    QLabel *m_change = nullptr;
    QLineEdit *m_credit = nullptr;
    QLineEdit *m_voucher = nullptr;
    QLabel *m_mGiftLabel = nullptr;
    QLineEdit *m_mCard = nullptr;
    QLineEdit *m_mCash = nullptr;
    QLineEdit *m_mCredit = nullptr;
    QLineEdit *m_mVoucher = nullptr;
    QLineEdit *m_mGift = nullptr;
    QLineEdit *m_saleRemark = nullptr;
    QPushButton *m_ok = nullptr;
    // Message
    QCheckBox *m_sendSms = nullptr;
    QLabel *m_smsLength = nullptr;
    QPlainTextEdit *m_smsText = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace hy
