#pragma once

#include "app_context.h"
#include "prompter.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <utility>

namespace hy {

// What a changing operation writes to the operation log.
struct LoggedOp {
    int purview = 0;
    QString successText = {}; // description of the "成功" row, written inside the transaction
    QString failureText = {}; // description of the "失败" row, written after the rollback
    // Whether a database error is shown to the operator (error icon, the
    // engine's text). Silent operations (the start-up sweep) turn it off.
    bool showError = true;
    // Whether a failure writes its "失败" row.
    bool logFailure = true;
    // Whether the success row is written. Settings that have never been
    // logged (pick lists, the general settings) turn it and logFailure off.
    bool logSuccess = true;
    // Shown (error icon, `errorCaption`) in place of the engine's text on a
    // database error, for operations that have always said it their own way.
    QString errorText = {};
    QString errorCaption = Prompter::sysCaption();
    // Shown (information icon) once the transaction is committed.
    QString doneText = {};
    // The operator the rows name; the context's when empty (the sign-in
    // logs the operator who is signing in).
    QString operatorId = {};
};

// Raised inside a logged operation's body when it must stop without a
// database error: the transaction is rolled back, the failure row written,
// `text` shown (information icon) when not empty, and `focus` handed back.
struct OperationRefused {
    explicit OperationRefused(QString refusal = {}, QString field = {})
        : text(std::move(refusal)), focus(std::move(field))
    {
    }
    QString text;
    QString focus;
};

// The one shape of a changing operation: commits whatever is open, begins,
// runs `body`, writes the success row, commits, shows doneText. The body may change `op`'s
// texts (a new key known only after an insert). On DbError or
// OperationRefused it rolls back, writes the failure row and tells the
// operator. Returns success, or the refusal with its focus.
Outcome runLogged(const AppContext &ctx, Prompter &prompter, LoggedOp op,
                  const std::function<void(const QSqlDatabase &, LoggedOp &)> &body);

// Writes a "失败" row outside any transaction; a failure to write it is
// swallowed (there is nothing left to tell).
void logFailureQuietly(const AppContext &ctx, int purview, const QString &description);

} // namespace hy
