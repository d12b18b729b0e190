#pragma once

#include <QSqlDatabase>
#include <QString>

// The texts of the SMS that card issue and recharge offer to send. The
// operator may edit the text before the operation; it goes out only after
// the operation has been committed.
namespace hy::cardsms {

// One row of setsms: whether the window starts with its tick box on
// (Isset 2) and the three fixed pieces.
struct NoticeTemplate {
    bool sendByDefault = false;
    QString set1;
    QString set2;
    QString set3;

    // set1 + "[会员姓名]" + set2 + "[会员卡号]" + set3: the text shown when
    // the window opens.
    QString preview() const;

    // The row `pid`; a missing row gives empty pieces and the box off.
    // Throws DbError.
    static NoticeTemplate load(const QSqlDatabase &db, const QString &pid);
};

inline QString issuePid() { return QStringLiteral("Fcardsms"); }
inline QString rechargePid() { return QStringLiteral("Addmoneysms"); }

// Card issue: set1 + name + "先生"/"女士" + ",卡号:" + card + ",金额:" +
// (issue + gift) + ",积分:" + the gift-points text + set3.
QString issueText(const NoticeTemplate &t, const QString &name, const QString &sex, const QString &cardNo,
                  double issueAmount, double giftAmount, const QString &giftPointsText);

// Recharge: set1 + set2 + "卡号:" + card + ",操作前:" + balance text +
// ",增加:" + recharge text + ",赠送:" + gift text + ",操作后:" +
// (balance + recharge + gift) + set3.
QString rechargeText(const NoticeTemplate &t, const QString &cardNo, const QString &balanceText, double balance,
                     const QString &amountText, double amount, const QString &giftText, double gift);

// The longest text the windows accept, in GBK bytes.
inline constexpr int maxTextBytes = 70;
// Operation windows send only to a mobile number of exactly 11 characters.
bool sendsTo(const QString &mobile);

// The notices shown while the gateway is asked.
inline QString issueSendingNotice() { return QStringLiteral("正在发送短信，请稍等......"); }
inline QString rechargeSendingNotice() { return QStringLiteral("正在发送短信，请稍等....."); }

} // namespace hy::cardsms
