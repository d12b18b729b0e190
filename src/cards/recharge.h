#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hy {

// The card the recharge window has looked up.
struct RechargeCard {
    QString cardNo;
    int cardType = 0;
    QString name;
    QString typeName;
    QString state;
    double balance = 0;     // yuan (Balance / 100)
    double points = 0;      // CurrentScore / 100
    double giftBalance = 0; // zsje, yuan
    QDateTime expiry;       // Kyxq; invalid when the card has none
    QString notes;          // BZ
    QString mobile;
    // The setting hbje is 1: gift money is added to Balance. Otherwise it
    // stays in zsje alone and the main account grows by the recharge only.
    bool giftMerged = false;

    // The texts the window shows.
    QString balanceText() const;
    QString pointsText() const;
    QString giftBalanceText() const;
    bool inUse() const; // "正使用"; any other state is shown in red
};

// What the recharge window holds when "确定(&O)" is pressed.
struct RechargeInput {
    QString cardNo;                   // the card number field
    std::optional<RechargeCard> card; // the card looked up; cleared when the number changes
    double amount = 0;                // 充值金额
    QString amountText;
    double giftAmount = 0; // 赠送金额
    QString giftAmountText;
    QDateTime expiry;
    QString notes;       // 卡备注, stored on the card
    QString description; // 充值备注
    QString mobile;
    bool sendSms = false;
    QString smsText;
    // Shows a notice while the SMS gateway is asked; an empty text takes it
    // away. May be empty.
    std::function<void(const QString &)> notice;

    bool closeWindow = false; // handed back: the recharge ran (committed or rolled back)
};

namespace recharge {

inline constexpr int purview = 1020;
inline constexpr int maxNotesBytes = 500;

inline QString fieldCardNo()
{
    return QStringLiteral("cardNo");
}
inline QString fieldNotes()
{
    return QStringLiteral("notes");
}
inline QString fieldSmsText()
{
    return QStringLiteral("smsText");
}
inline QString fieldAmount()
{
    return QStringLiteral("amount");
}
inline QString fieldGiftAmount()
{
    return QStringLiteral("giftAmount");
}

// The card `cardNo` in any state, with its member and type; nothing when
// there is no such card. Throws DbError.
std::optional<RechargeCard> findCard(const QSqlDatabase &db, const QString &cardNo);

// The look-up of Enter in the card number: "卡号不正确." when the card is
// unknown (the window clears and focuses the number). Never throws.
std::optional<RechargeCard> lookupCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo);

// The body lines of the recharge receipt. "充值后金额:" is the main account
// after the recharge: the gift money counts only when `giftMerged`.
QStringList receiptBody(const RechargeInput &in, const QString &operatorId, const QDateTime &now, bool showAmounts,
                        bool showExpiry, bool giftMerged);

} // namespace recharge

// "确定(&O)": the checks, the question, then the card update and its
// journal row in one logged transaction, the receipt, the SMS (box ticked,
// mobile number of 11 characters) and the closing message. The recharge books against the card looked up, never against
// a number typed afterwards.
Outcome rechargeCard(const AppContext &ctx, Prompter &prompter, RechargeInput &in);

} // namespace hy
