#pragma once

#include "notify/sms_settings.h"

#include <QString>

// The texts of the SMS that card issue and recharge offer to send. The
// operator may edit the text before the operation; it goes out only after
// the operation has been committed.
namespace hy::cardsms {

// Card issue: set1 + name + "先生"/"女士" + ",卡号:" + card + ",金额:" +
// (issue + gift) + ",积分:" + the gift-points text + set3.
QString issueText(const SmsTemplate &t, const QString &name, const QString &sex, const QString &cardNo,
                  double issueAmount, double giftAmount, const QString &giftPointsText);

// Recharge: set1 + set2 + "卡号:" + card + ",操作前:" + balance text +
// ",增加:" + recharge text + ",赠送:" + gift text + ",操作后:" + the main
// account after the recharge + set3. The gift is part of that figure only
// when it goes into the main account (`giftMerged`, RechargeCard::giftMerged);
// otherwise it is kept apart and the figure is balance + recharge.
QString rechargeText(const SmsTemplate &t, const QString &cardNo, const QString &balanceText, double balance,
                     const QString &amountText, double amount, const QString &giftText, double gift, bool giftMerged);

// The longest text the windows accept, in GBK bytes.
inline constexpr int maxTextBytes = 70;

// The notices shown while the gateway is asked.
inline QString issueSendingNotice()
{
    return QStringLiteral("正在发送短信，请稍等......");
}
inline QString rechargeSendingNotice()
{
    return QStringLiteral("正在发送短信，请稍等.....");
}

} // namespace hy::cardsms
