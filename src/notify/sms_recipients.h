#pragma once

#include <QSqlDatabase>

namespace hy {

// Rebuilds the recipient list of the bulk SMS window (smsset1) from the
// cards: one row per card with its type, state, balance, deposit, points and
// its member's name, sex and mobile. In one transaction, so a failure keeps
// the old list. Throws DbError.
void refillSmsRecipients(const QSqlDatabase &db);

} // namespace hy
