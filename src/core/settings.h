#pragma once

#include "app_context.h"

#include <QString>

namespace hy {

// Loads what every window needs at start into the context: SMS account,
// card kind, card key, branch. Returns the database error text of the step
// that failed (the remaining steps are skipped), or an empty text.
QString LoadSettings(AppContext &ctx);

namespace settings {

inline QString on()
{
    return QStringLiteral("2");
}
inline QString off()
{
    return QStringLiteral("1");
}

// PValue of SysParameters row `name`; `found` tells whether the row exists.
// Throws DbError.
QString sysParam(const QSqlDatabase &db, const QString &name, bool *found = nullptr);
// Inserts the row when missing, else updates it. Throws DbError.
void setSysParam(const QSqlDatabase &db, const QString &name, const QString &value);
// Flag readers with the defaults of a missing row.
bool flagOn(const QSqlDatabase &db, const QString &name, bool whenMissing = false);

// The factory transport keys of the chips.
inline QString sle4442DefaultKey()
{
    return QStringLiteral("FFFFFF");
}
inline QString mifareDefaultKeyA()
{
    return QStringLiteral("FFFFFFFFFFFF");
}

// Stored card keys are scrambled character by character: position i is
// stored as its code plus i+1 (mod 256).
QString scrambleKey(const QString &plain);
QString unscrambleKey(const QString &stored);

// The fixed key of the one smsuser row (the SMS gateway account).
inline QString smsUserKey()
{
    return QStringLiteral("1");
}

} // namespace settings

} // namespace hy
