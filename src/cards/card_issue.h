#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "devices/card_reader.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hy {

// What the card issue window holds when "发卡(&O)" is pressed. Amount texts
// are the fields' texts as shown; they go into the log and the receipt.
struct CardIssueInput {
    // 会员卡资料
    QString cardNo; // as typed; trimmed once by the operation
    QString typeName;
    double amount = 0; // 发卡金额, yuan
    QString amountText;
    double giftAmount = 0; // 赠送金额, yuan
    QString giftAmountText;
    double giftPoints = 0; // 赠送积分
    QString giftPointsText;
    double deposit = 0; // 发卡押金, yuan
    QDateTime expiry;
    QString password;
    QString confirmPassword;
    QString salesperson;
    QString notes;

    // 会员资料
    QString identityNo;
    QString name;
    QString sex = QStringLiteral("男");
    QDate birthday;
    QString mobile;
    QString telephone;
    QString qq;
    QString email;
    QString company;
    QString job;
    QString address;
    QString postalCode;
    QString anniversary;
    QString photo; // sm2: "pic\…bmp", "1" after a cancelled picture dialog, or empty

    bool sendSms = false;
    QString smsText;
    // Shows a notice while the SMS gateway is asked; an empty text takes it
    // away. May be empty.
    std::function<void(const QString &)> notice;

    // Handed back to the window.
    bool clearCardNo = false;  // "卡号已经存在,…": the card number field is emptied
    bool selectCardNo = false; // "用其它卡号试试": its text is selected
    bool closeWindow = false;  // the issue ran (committed or rolled back): the window closes
};

// The card type values a new card starts with.
struct CardTypeDefaults {
    int cardType = 0;
    double amount = 0;     // ysj
    double giftAmount = 0; // clxzsje
    double giftPoints = 0; // clxzsjf
    double deposit = 0;    // clxkyj
    QDateTime expiry;      // now + FeeTotal days; 182500 days when FeeTotal is 0
};

namespace cardissue {

inline constexpr int purview = 1010;
inline constexpr int maxCardNumber = 30;   // characters
inline constexpr int maxNotesBytes = 500;  // GBK bytes
inline constexpr int foreverDays = 182500; // expiry of a type without a validity

// Field names an Outcome asks the window to focus.
inline QString fieldCardNo()
{
    return QStringLiteral("cardNo");
}
inline QString fieldCardType()
{
    return QStringLiteral("cardType");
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
inline QString fieldDeposit()
{
    return QStringLiteral("deposit");
}
inline QString fieldConfirmPassword()
{
    return QStringLiteral("confirmPassword");
}
inline QString fieldMobile()
{
    return QStringLiteral("mobile");
}

// Names of all card types in table order. Throws DbError.
QStringList cardTypeNames(const QSqlDatabase &db);
// The defaults of card type `typeName` at `now`, or nothing when there is no
// such type. Throws DbError.
std::optional<CardTypeDefaults> typeDefaults(const QSqlDatabase &db, const QString &typeName, const QDateTime &now);

// True when `cardNo` lies strictly inside the range from `start` to `end`.
// Card numbers are digit texts of the range's length: a number is compared
// by its length first, then as text, so "15" does not lie between "1000"
// and "2000".
bool insideRange(const QString &cardNo, const QString &start, const QString &end);
// True when CardKHD is empty or one of its ranges holds `cardNo`. Throws DbError.
bool numberAllowed(const QSqlDatabase &db, const QString &cardNo);

// The body lines of the issue receipt.
QStringList receiptBody(const CardIssueInput &in, const QString &cardNo, const QString &operatorId,
                        const QDateTime &now, bool showAmounts, bool showPoints);

} // namespace cardissue

// "发卡(&O)": the checks in their order, the card number written onto the
// card (card kinds with a reader), then member, card, journal and
// salesperson rows in one logged transaction, the receipt, the SMS (box
// ticked, mobile number of 11 characters) and the closing message. A refusal
// leaves the window open and names the field to focus; once the transaction
// has run the window closes (in.closeWindow), whether it was committed or
// rolled back.
Outcome issueCard(const AppContext &ctx, Prompter &prompter, CardReader &reader, CardIssueInput &in);

} // namespace hy
