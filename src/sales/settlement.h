#pragma once

#include "checkout.h"

#include <QStringList>

// Settling the pending sale: payment modes and their checks, the one
// transaction that records the sale, the card's money and points, the
// automatic card-type upgrade and points conversion, and the receipt.
namespace hy::checkout {

enum class PaymentMode { Card = 0, Cash = 1, CreditCard = 2, Voucher = 3, Combined = 4, Waived = 5 };

QString modeListText(PaymentMode mode);   // "联合结帐" for Combined
QString modeStoredText(PaymentMode mode); // "联合结账" for Combined
QStringList modeListTexts();

// The amounts of the current mode's panel. Single modes use their own
// field (card + gift for "会员卡", cash, credit, voucher); the combined
// mode uses all five.
struct Payment {
    double card = 0;
    double gift = 0;
    double cash = 0;
    double credit = 0;
    double voucher = 0;
};

// Field names the outcomes hand back.
inline QString fieldCard()
{
    return QStringLiteral("card");
}
inline QString fieldGift()
{
    return QStringLiteral("gift");
}
inline QString fieldCash()
{
    return QStringLiteral("cash");
}
inline QString fieldCredit()
{
    return QStringLiteral("credit");
}
inline QString fieldVoucher()
{
    return QStringLiteral("voucher");
}
inline QString fieldSaleRemark()
{
    return QStringLiteral("saleRemark");
}
inline QString fieldSms()
{
    return QStringLiteral("sms");
}

// A change of "结帐方式:": the mode the window ends in, its panel's
// amounts and the field to focus.
struct ModeChange {
    PaymentMode mode = PaymentMode::Cash;
    Payment payment;
    QString focus;
};
ModeChange changePaymentMode(Prompter &prompter, PaymentMode requested, const SaleCard &card, double pay,
                             double currentCard);

// The current mode's amounts after "实收" changed (the totals, a direct amount).
Payment followPay(PaymentMode mode, const Payment &current, double pay);

struct SettleInput {
    qint64 sale = 0;
    SaleCard card;
    CheckoutSettings settings;
    PaymentMode mode = PaymentMode::Cash;
    Payment payment;
    double due = 0; // "应收" as shown (used for the direct-sale line)
    QString saleRemark;
    QString cardRemark;
    bool sendSms = false;
    QString smsText;

    // Handed back after a committed sale.
    double pay = 0;         // "实收" of the recorded sale
    double points = 0;      // P
    double conversion = 0;  // M
    int newCardType = 0;    // after the upgrade rules
    double dueRecorded = 0; // "应收" of the recorded sale
};

// "确定(F5)": the checks, then the one transaction (header, journal row,
// card, log, upgrade rules, automatic conversion). A refusal names the field
// to focus; a database error is shown and leaves the sale pending.
Outcome settleSale(const AppContext &ctx, Prompter &prompter, SettleInput &in);

// The log texts of a sale.
QString settleLogText(const SettleInput &in, double pay);
QString settleFailureText(const SettleInput &in, double pay);

// The receipt body of a settled sale.
QStringList saleReceiptBody(const AppContext &ctx, const SettleInput &in, const QList<SaleLine> &saleLines);
// Prints it when the "Consume" template says so. Never throws.
void printSaleReceipt(const AppContext &ctx, Prompter &prompter, const SettleInput &in);

// Applies the automatic upgrade rules to card `cardId` with its totals (yuan
// and whole points); returns the card type it ends with (`current` when no
// rule matches). Throws DbError.
int applyUpgradeRules(const QSqlDatabase &db, const QString &cardId, int current, double spending, double points);

} // namespace hy::checkout
