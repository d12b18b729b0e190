/*
 * Empties smsset1 and refills it in one transaction with one row per card, joined to its card type
 * in RebateInfo and its member in CustomerInfo.
 */
#include "sms_recipients.h"

#include "core/database.h"

namespace hy {

void refillSmsRecipients(const QSqlDatabase &db)
{
    Transaction t(db);
    exec(db, QStringLiteral("DELETE FROM smsset1"));
    // Both joins are inner, so a card without a matching type row or member row gets no recipient
    // row.
    exec(db, QStringLiteral("INSERT INTO smsset1 (CardID,cardlx,CardState,Balance,KJE,CurrentScore,cardxm,cardxb,mob)"
                            " SELECT CardInfo.CardID, RebateInfo.TypeName, CardInfo.CardState, CardInfo.Balance,"
                            " CardInfo.KJE, CardInfo.CurrentScore, CustomerInfo.CustomerName, CustomerInfo.Sex,"
                            " CustomerInfo.Mobile FROM CardInfo, RebateInfo, CustomerInfo"
                            " WHERE CardInfo.CardType = RebateInfo.CardType"
                            " AND CustomerInfo.CustomerID = CardInfo.CustomerID"));
    t.commit();
}

} // namespace hy
