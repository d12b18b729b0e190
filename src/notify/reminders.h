#pragma once

#include "core/app_context.h"
#include "core/query_table_model.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace hy {

// The tabs of the reminders window, in their order.
enum class ReminderTab { Birthdays, LowBalance, Expiry, LowStock, Anniversaries };

// The stored thresholds, with the values a missing row stands for.
struct ReminderThresholds {
    int birthdayDays = 7;     // fedtsrtx: birthdays from today up to today + N
    int lowBalanceYuan = 100; // fedtkye: balances below this many yuan
    int expiryDays = 0;       // fedtkdq: cards expiring up to today + N
    double lowStock = 0;      // fedtkctx: stock below this quantity
};

namespace reminders {

// Reads the thresholds. Throws DbError.
ReminderThresholds thresholds(const QSqlDatabase &db);

// fedttcck: whether the window opens at start-up ("2"). The tick box
// "下次开机不再自动提示" is its opposite and writes it at once.
bool opensAtStart(const QSqlDatabase &db);
void setOpensAtStart(const QSqlDatabase &db, bool open);

// Members whose birthday (month and day) falls in the window from today to
// today + days (days >= 0) or from today + days to today (days < 0), both
// ends included; a window across the end of the year goes on in January.
QueryTableModel::Query birthdays(const QDate &today, int days);
// Cards with a balance below `yuan`, with their members.
QueryTableModel::Query lowBalance(double yuan);
// Cards whose expiry date is on or before `date` (expired ones included).
QueryTableModel::Query expiring(const QDate &date);
// Stock goods on sale whose stock is below `quantity`.
QueryTableModel::Query lowStock(double quantity);
// Every member, newest number first; or those whose anniversary text is `cjh`.
QueryTableModel::Query anniversaries();
QueryTableModel::Query anniversaries(const QString &cjh);

std::vector<ColumnSpec> columns(ReminderTab tab);

// A reminder goes out only to a mobile number and with a text shorter than
// 70 GBK bytes (35 Chinese characters).
bool maySend(const QString &mobile, const QString &text);
inline constexpr int kMaxMessageBytes = 70;
// Sends `text` to `mobile` through the SMS client library (empty account
// and password, no extras) when maySend allows it; true when handed over.
bool send(const AppContext &ctx, const QString &mobile, const QString &text);

} // namespace reminders
} // namespace hy
