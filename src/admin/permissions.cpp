/*
 * Reads the operator list and each operator's held purviews for the permission window, and writes
 * a new purview set back. operatorEntries and heldOffered only read, and heldOffered filters and
 * orders by purviews::offeredOrder(), so the window only sees numbers it can show. save runs its
 * read, delete and re-insert inside runLogged, so one operator's UserPurviews rows are replaced
 * within a single logged operation, and numbers outside the offered list are carried over
 * untouched.
 */
#include "permissions.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/purviews.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace hy::permissions {

QList<OperatorEntry> operatorEntries(const QSqlDatabase &db)
{
    QList<OperatorEntry> out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT UserID, UserName FROM Users WHERE UserID<>:super ORDER BY rowid"),
                       {{QStringLiteral(":super"), AppContext::superuserId()}});
    while (q.next()) {
        const QString id = q.value(0).toString();
        out.append(
            {id, q.value(1).toString() + QString(8, QLatin1Char(' ')) + QLatin1Char('[') + id + QLatin1Char(']')});
    }
    return out;
}

QList<int> heldOffered(const QSqlDatabase &db, const QString &userId)
{
    QSet<int> held;
    QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID FROM UserPurviews WHERE UserID=:u"),
                       {{QStringLiteral(":u"), userId}});
    while (q.next())
        held.insert(q.value(0).toInt());
    QList<int> out;
    // Walking offeredOrder instead of the query rows gives the window's order. Held numbers that
    // are not offered are dropped, and a number stored twice counts once through the QSet.
    for (int n : purviews::offeredOrder())
        if (held.contains(n))
            out << n;
    return out;
}

Outcome save(const AppContext &ctx, Prompter &prompter, const PermissionsInput &input)
{
    if (input.userId.isEmpty()) {
        prompter.info(QStringLiteral("请选择要授权的操作员."), QStringLiteral("提示"));
        return Outcome::refused(operatorField());
    }
    const auto &offered = purviews::offeredOrder();
    LoggedOp op;
    op.purview = kPurview;
    op.successText = QStringLiteral("权限修改成功,操作员工号:<") + ctx.operatorId + QStringLiteral(">.");
    op.failureText = QStringLiteral("权限修改失败,操作员工号:<") + ctx.operatorId + QStringLiteral(">.");
    op.showError = false;
    // Every statement inside goes through `tx`, the handle runLogged passes in, so the read, the
    // delete and the inserts belong to the same operation as the log row.
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tx, LoggedOp &) {
        const QVariantMap user{{QStringLiteral(":u"), input.userId}};
        // What the window does not offer (the gifts rule, the reset) stays.
        QList<int> kept;
        QSqlQuery q = exec(tx, QStringLiteral("SELECT PurviewID FROM UserPurviews WHERE UserID=:u"), user);
        while (q.next()) {
            const int n = q.value(0).toInt();
            if (std::find(offered.begin(), offered.end(), n) == offered.end() && !kept.contains(n))
                kept << n;
        }
        // Releases the SELECT's result set before the DELETE on the same table runs on the same
        // connection.
        q.finish();
        exec(tx, QStringLiteral("DELETE FROM UserPurviews WHERE UserID=:u"), user);
        QList<int> written;
        // held is walked back to front and each number is written once, for example {5,3,5} gives
        // {5,3}. Unoffered numbers are skipped, so input.held cannot add a purview the window does
        // not offer; kept ones are appended after.
        for (auto it = input.held.crbegin(); it != input.held.crend(); ++it) {
            if (std::find(offered.begin(), offered.end(), *it) == offered.end() || written.contains(*it))
                continue;
            written << *it;
        }
        written += kept;
        for (int n : std::as_const(written))
            exec(tx, QStringLiteral("INSERT INTO UserPurviews(UserID,PurviewID) VALUES(:UserID,:PurviewID)"),
                 {{QStringLiteral(":UserID"), input.userId}, {QStringLiteral(":PurviewID"), n}});
    });
    // showError is false, so a failure shows only this generic message.
    if (!out) {
        prompter.info(QStringLiteral("操作员授权操作失败."));
        return out;
    }
    prompter.info(QStringLiteral("操作员授权操作成功,新权限将在下次登录时生效。"));
    return out;
}

} // namespace hy::permissions
