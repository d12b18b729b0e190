#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QString>

#include <vector>

namespace hy {

enum class OperatorMode { Add, Modify };

// The operator dialog's fields. The stored password is a hash and is never
// shown: both password fields start empty, and in Modify mode leaving both
// empty keeps the password.
struct OperatorForm {
    QString userId;
    QString name;
    QString password;
    QString confirmation;
    QString tel;
    QString addr;

    static QString userIdField() { return QStringLiteral("userId"); }
    static QString nameField() { return QStringLiteral("name"); }
    static QString passwordField() { return QStringLiteral("password"); }
    static QString confirmationField() { return QStringLiteral("confirmation"); }
};

namespace operators {

inline constexpr int kPurview = 4050;
// Every operator written here is an ordinary operator.
inline constexpr int kUserType = 3;
// UserID holds at most this many characters.
inline constexpr int kMaxIdLength = 4;

// The dialog's values for operator `userId`; `found` tells whether the row
// exists. Throws DbError.
OperatorForm load(const QSqlDatabase &db, const QString &userId, bool *found = nullptr);

// "确定(&O)" of the operator dialog: the checks in their order, then the
// insert or update with its log row. A refusal names the field to focus. A
// new operator takes no number under which rows are kept (a deleted
// operator's sales, card operations and stock rows): it is refused as a
// number in use.
Outcome save(const AppContext &ctx, Prompter &prompter, OperatorMode mode, const OperatorForm &form);

// "删除(&D)" for operator `userId`: refuses the superuser and the signed-in
// operator, asks, then deletes the operator and its purviews (what was
// recorded under the number stays: sales, card operations and the log).
// True when the operator is gone.
bool remove(const AppContext &ctx, Prompter &prompter, const QString &userId);

// The list, optionally narrowed to numbers and names starting with the
// typed texts, and its columns with the operator count in the footer.
QueryTableModel::Query listQuery(const QString &userIdPrefix = {}, const QString &namePrefix = {});
double usernumSum(const QSqlDatabase &db, const QueryTableModel::Query &query);
std::vector<ColumnSpec> listColumns(double usernumSum);

} // namespace operators
} // namespace hy
