/*
 * Runs a changing database operation in a transaction, retries it when the server gives it up, and
 * writes the success or failure row to the operation log; a refusal or database error tells the
 * operator and returns a refused Outcome.
 */
#include "logged_operation.h"

#include "database.h"
#include "oplog.h"

namespace hy {

namespace {

void writeFailureRow(const AppContext &ctx, const QString &operatorId, int purview, const QString &description)
{
    // The failure row is written after the rollback, and its own error is dropped so the
    // operation's failure is what is reported.
    try {
        WriteOpLog(ctx.db(), operatorId, purview, resultFailure(), description);
    } catch (const DbError &) {
    }
}

} // namespace

void logFailureQuietly(const AppContext &ctx, int purview, const QString &description)
{
    writeFailureRow(ctx, ctx.operatorId, purview, description);
}

Outcome runLogged(const AppContext &ctx, Prompter &prompter, LoggedOp op,
                  const std::function<void(const QSqlDatabase &, LoggedOp &)> &body)
{
    const QSqlDatabase db = ctx.db();
    const QString operatorId = op.operatorId.isEmpty() ? ctx.operatorId : op.operatorId;
    // A server may give up a transaction for another till's sake; it is
    // run again a few times before the failure is shown.
    constexpr int kAttempts = 3;
    try {
        for (int attempt = 1;; ++attempt) {
            try {
                // Each attempt gets a fresh Transaction; if body or the log write throws, its
                // destructor rolls back before the catch decides on a retry.
                Transaction tx(db);
                body(db, op);
                if (op.logSuccess)
                    WriteOpLog(db, operatorId, op.purview, resultSuccess(), op.successText);
                tx.commit();
                break;
            } catch (const DbError &e) {
                // With kAttempts 3, retryable errors on attempts 1 and 2 loop again; the third, or
                // any other error, reaches the outer handler.
                if (!e.retryable() || attempt == kAttempts)
                    throw;
            }
        }
    } catch (const OperationRefused &r) {
        if (op.logFailure)
            writeFailureRow(ctx, operatorId, op.purview, op.failureText);
        if (!r.text.isEmpty())
            prompter.info(r.text);
        return Outcome::refused(r.focus);
    } catch (const DbError &e) {
        if (op.logFailure)
            writeFailureRow(ctx, operatorId, op.purview, op.failureText);
        // errorText takes precedence over showError.
        if (!op.errorText.isEmpty())
            prompter.error(op.errorText, op.errorCaption);
        else if (op.showError)
            prompter.error(e.text());
        return Outcome::refused();
    }
    if (!op.doneText.isEmpty())
        prompter.info(op.doneText);
    return Outcome::success();
}

} // namespace hy
