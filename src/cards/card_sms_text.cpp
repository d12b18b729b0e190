#include "card_sms_text.h"

#include "app/database.h"
#include "app/text_format.h"

#include <QSqlQuery>
#include <QVariant>

namespace hy::cardsms {

QString NoticeTemplate::preview() const
{
    return set1 + QStringLiteral("[会员姓名]") + set2 + QStringLiteral("[会员卡号]") + set3;
}

NoticeTemplate NoticeTemplate::load(const QSqlDatabase &db, const QString &pid)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT Isset, set1, set2, set3 FROM setsms WHERE PID=:pid"),
                       {{QStringLiteral(":pid"), pid}});
    NoticeTemplate t;
    if (!q.next())
        return t;
    t.sendByDefault = q.value(0).toInt() == 2;
    t.set1 = q.value(1).toString();
    t.set2 = q.value(2).toString();
    t.set3 = q.value(3).toString();
    return t;
}

QString issueText(const NoticeTemplate &t, const QString &name, const QString &sex, const QString &cardNo,
                  double issueAmount, double giftAmount, const QString &giftPointsText)
{
    const QString title = sex == QStringLiteral("男") ? QStringLiteral("先生") : QStringLiteral("女士");
    return t.set1 + name + title + QStringLiteral(",卡号:") + cardNo + QStringLiteral(",金额:")
           + fmt::general(money::round2(issueAmount + giftAmount)) + QStringLiteral(",积分:") + giftPointsText
           + t.set3;
}

QString rechargeText(const NoticeTemplate &t, const QString &cardNo, const QString &balanceText, double balance,
                     const QString &amountText, double amount, const QString &giftText, double gift)
{
    return t.set1 + t.set2 + QStringLiteral("卡号:") + cardNo + QStringLiteral(",操作前:") + balanceText
           + QStringLiteral(",增加:") + amountText + QStringLiteral(",赠送:") + giftText + QStringLiteral(",操作后:")
           + fmt::general(money::round2(balance + amount + gift)) + t.set3;
}

bool sendsTo(const QString &mobile)
{
    return mobile.size() == 11;
}

} // namespace hy::cardsms
