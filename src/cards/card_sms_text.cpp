/*
 * Builds the two SMS texts by joining the template's fixed parts with the card's data; only the
 * amounts computed here are rounded to two places and formatted with fmt::general.
 */
#include "card_sms_text.h"

#include "core/text_format.h"

namespace hy::cardsms {

QString issueText(const SmsTemplate &t, const QString &name, const QString &sex, const QString &cardNo,
                  double issueAmount, double giftAmount, const QString &giftPointsText)
{
    // Any value but 男, including an empty one, gets 女士.
    const QString title = sex == QStringLiteral("男") ? QStringLiteral("先生") : QStringLiteral("女士");
    // Issue and gift are added before rounding: for example, 100 and 20 give the one figure 120.
    return t.set1 + name + title + QStringLiteral(",卡号:") + cardNo + QStringLiteral(",金额:") +
           fmt::general(money::round2(issueAmount + giftAmount)) + QStringLiteral(",积分:") + giftPointsText + t.set3;
}

QString rechargeText(const SmsTemplate &t, const QString &cardNo, const QString &balanceText, double balance,
                     const QString &amountText, double amount, const QString &giftText, double gift, bool giftMerged)
{
    // For example, balance 50, amount 100 and gift 20 give 170 when merged, else 150. The before,
    // amount and gift parts are the caller's own texts, used as given.
    const double after = balance + amount + (giftMerged ? gift : 0.0);
    return t.set1 + t.set2 + QStringLiteral("卡号:") + cardNo + QStringLiteral(",操作前:") + balanceText +
           QStringLiteral(",增加:") + amountText + QStringLiteral(",赠送:") + giftText + QStringLiteral(",操作后:") +
           fmt::general(money::round2(after)) + t.set3;
}

} // namespace hy::cardsms
