#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QList>
#include <QString>

namespace hy::permissions {

inline constexpr int kPurview = 4050;

// One entry of the operator list: the key, and the text shown
// (UserName + eight spaces + "[" + UserID + "]").
struct OperatorEntry {
    QString userId;
    QString shown;
};

// Every operator but the superuser, in the table's order. Throws DbError.
QList<OperatorEntry> operatorEntries(const QSqlDatabase &db);

// The numbers the permission window offers that `userId` holds, in the
// window's order. Throws DbError.
QList<int> heldOffered(const QSqlDatabase &db, const QString &userId);

struct PermissionsInput {
    QString userId;  // empty when no operator is chosen
    QList<int> held; // offered numbers, in the order of the held list
};

// "保存(&S)": replaces the operator's offered purviews by `held` in one
// transaction. Purviews the window does not offer are kept. The new set
// takes effect at the operator's next sign-in.
Outcome save(const AppContext &ctx, Prompter &prompter, const PermissionsInput &input);

inline QString operatorField()
{
    return QStringLiteral("operator");
}

} // namespace hy::permissions
