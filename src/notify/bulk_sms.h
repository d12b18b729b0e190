#pragma once

#include "web_sms.h"

#include "core/app_context.h"
#include "core/query_table_model.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace hy {

// The bulk SMS window's two work tables: smsset1 holds the candidates (every
// card, refilled by the main window when it opens the window), smsset the
// chosen recipients. Moving a member moves the row from one table to the
// other; the search boxes filter the candidates by prefix.
namespace bulksms {

inline QString allTypes()
{
    return QStringLiteral("所有类型");
}

struct Filter {
    QString cardId; // "会员卡号" prefix
    QString name;   // "会员姓名" prefix
    QString mobile; // "手机号码" prefix
    QString type;   // card type name; empty or allTypes() for every type
};

// Opening: the recipient list starts empty. Throws DbError.
void clearRecipients(const QSqlDatabase &db);
// "所有类型" followed by every card type name. Throws DbError.
QStringList cardTypeChoices(const QSqlDatabase &db);

// The candidate list: the whole list in insertion order (newest first) when
// `searched` is false, else the rows matching `filter` by card number,
// descending.
QueryTableModel::Query candidateQuery(const Filter &filter, bool searched);
std::vector<ColumnSpec> candidateColumns();
QueryTableModel::Query recipientQuery();
std::vector<ColumnSpec> recipientColumns();

// ">": candidate `cardId` becomes a recipient. "<": back again. ">>>": every
// candidate matching `filter`; "<<<": every recipient. Each is one
// transaction. The balance is kept in yuan among the recipients and in
// hundredths among the candidates, so it shows the same on both sides.
// Throw DbError.
void addRecipient(const QSqlDatabase &db, const QString &cardId);
int addMatchingRecipients(const QSqlDatabase &db, const Filter &filter);
void removeRecipient(const QSqlDatabase &db, const QString &cardId);
int removeAllRecipients(const QSqlDatabase &db);

// The recipients' mobile numbers by card number descending, joined by ","
// (empty numbers left out). Throws DbError.
QString recipientMobiles(const QSqlDatabase &db);
// The gateway account as stored now. Throws DbError.
SmsAccount storedAccount(const QSqlDatabase &db);

} // namespace bulksms

// "发送短信": one gateway request to every recipient with `text`, from the
// account read fresh from smsuser. The recipients stay in the list. Throws
// DbError.
WebSmsReply sendBulkSms(const AppContext &ctx, const QString &text);

} // namespace hy
