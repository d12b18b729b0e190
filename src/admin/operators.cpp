/*
 * Keeps the operator accounts in Users. load reads one account into a form. save adds or modifies
 * an account after checks made in a fixed order, and remove deletes an account together with its
 * purview rows. Both writes go through runLogged with the module's purview and their own success
 * and failure log texts, and show their own messages afterwards. listQuery builds the filtered
 * list, usernumSum totals usernum over exactly that list, and listColumns puts the total in the
 * footer.
 */
#include "operators.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/password_hash.h"
#include "core/sql_text.h"
#include "core/text_format.h"

#include <QSqlQuery>

namespace hy::operators {

namespace {

bool exists(const QSqlDatabase &db, const QString &userId)
{
    return scalar(db, QStringLiteral("SELECT 1 FROM Users WHERE UserID=:u"), {{QStringLiteral(":u"), userId}})
        .isValid();
}

// Whether rows written under `userId` remain: a deleted operator's sales, card
// operations, expenses, exchanges and stock rows keep its number, and the
// reports and the shift handover find them by it.
bool hasHistory(const QSqlDatabase &db, const QString &userId)
{
    // Pairs of table and operator column. Each becomes one EXISTS probe on the same :u.
    static const char *const columns[][2] = {
        {"ConsumeMaster", "UserID"}, {"CardBill", "OpUser"}, {"ChangeCard", "OpUser"}, {"jf_thsp", "opuser"},
        {"zcqd", "OpUser"},          {"jhd", "czy"},         {"ywy", "fuserid"},       {"pdmx", "zdzk"},
    };
    QStringList probes;
    for (const auto &c : columns)
        probes << QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE %2=:u)")
                      .arg(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
    // A single query ORs the probes, for example "SELECT EXISTS(SELECT 1 FROM ConsumeMaster WHERE
    // UserID=:u) OR EXISTS(…)". It is true as soon as any table holds a row for the number.
    return scalar(db, QStringLiteral("SELECT ") + probes.join(QStringLiteral(" OR ")), {{QStringLiteral(":u"), userId}})
        .toBool();
}

} // namespace

// form.userId is set even when no row is found, and *found is written only when the pointer is
// given.
OperatorForm load(const QSqlDatabase &db, const QString &userId, bool *found)
{
    OperatorForm form;
    form.userId = userId;
    QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM Users WHERE UserID=:u"), {{QStringLiteral(":u"), userId}});
    const bool there = q.next();
    if (found)
        *found = there;
    if (!there)
        return form;
    form.name = q.value(QStringLiteral("UserName")).toString();
    form.tel = q.value(QStringLiteral("usertel")).toString();
    form.addr = q.value(QStringLiteral("useraddr")).toString();
    return form;
}

// The checks run in order: a number for a new account, an unused number with no history, a name,
// and matching password fields. A Modify of the superuser then returns refused without any
// message.
Outcome save(const AppContext &ctx, Prompter &prompter, OperatorMode mode, const OperatorForm &form)
{
    const QSqlDatabase db = ctx.db();
    const QString id = form.userId.trimmed();
    if (mode == OperatorMode::Add) {
        if (id.isEmpty()) {
            prompter.info(QStringLiteral("请输入帐号."));
            return Outcome::refused(OperatorForm::userIdField());
        }
        try {
            // A number with history would take over that history.
            if (exists(db, id) || hasHistory(db, id)) {
                prompter.info(QStringLiteral("您输入的帐号已被使用,请输入别的帐号."));
                return Outcome::refused(OperatorForm::userIdField());
            }
        } catch (const DbError &e) {
            prompter.error(e.text());
            return Outcome::refused();
        }
    }
    if (form.name.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入姓名."));
        return Outcome::refused(OperatorForm::nameField());
    }
    // The fields are compared untrimmed, so a trailing space makes them differ.
    if (form.password != form.confirmation) {
        prompter.info(QStringLiteral("请您确认一下密码正确否."));
        return Outcome::refused(OperatorForm::confirmationField());
    }
    // The superuser is changed nowhere here.
    if (mode == OperatorMode::Modify && id == AppContext::superuserId())
        return Outcome::refused();

    const bool add = mode == OperatorMode::Add;
    // In Modify mode two empty password fields keep the stored password.
    const bool newPassword = add || !form.password.isEmpty();
    const QString hash = newPassword ? password::hash(form.password) : QString();
    LoggedOp op;
    op.purview = kPurview;
    op.successText = (add ? QStringLiteral("增加帐号成功.帐号:[") : QStringLiteral("修改帐号信息成功.帐号:[")) + id +
                     QLatin1Char(']');
    op.failureText = (add ? QStringLiteral("增加帐号失败.帐号:[") : QStringLiteral("修改帐号信息失败.帐号:[")) + id +
                     QLatin1Char(']');
    // With showError off, runLogged leaves the error message to this function, which shows its own
    // text after the call.
    op.showError = false;
    // The lambda receives the transaction's connection. Each write goes through tx, so a throw
    // inside it fails the whole operation.
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tx, LoggedOp &) {
        QVariantMap v;
        v[QStringLiteral(":UserID")] = id;
        v[QStringLiteral(":UserName")] = form.name.trimmed();
        v[QStringLiteral(":UserType")] = kUserType;
        v[QStringLiteral(":usertel")] = form.tel;
        v[QStringLiteral(":useraddr")] = form.addr;
        if (add) {
            // The number column holds four characters; a longer number fails
            // like any other write.
            if (id.size() > kMaxIdLength)
                throw OperationRefused();
            v[QStringLiteral(":UserPwd")] = hash;
            exec(tx,
                 QStringLiteral("INSERT INTO Users(UserID,UserName,UserType,UserPwd,usertel,useraddr)"
                                " VALUES(:UserID,:UserName,:UserType,:UserPwd,:usertel,:useraddr)"),
                 v);
        } else if (newPassword) {
            v[QStringLiteral(":UserPwd")] = hash;
            exec(tx,
                 QStringLiteral("UPDATE Users SET UserName=:UserName,UserType=:UserType,UserPwd=:UserPwd,"
                                "usertel=:usertel,useraddr=:useraddr WHERE UserID=:UserID"),
                 v);
        } else {
            exec(tx,
                 QStringLiteral("UPDATE Users SET UserName=:UserName,UserType=:UserType,"
                                "usertel=:usertel,useraddr=:useraddr WHERE UserID=:UserID"),
                 v);
        }
    });
    if (!out) {
        prompter.error(add ? QStringLiteral("增加帐号失败。") : QStringLiteral("修改帐号信息失败。"));
        return out;
    }
    prompter.info(add ? QStringLiteral("增加帐号成功.") : QStringLiteral("修改信息完成."));
    return out;
}

// The refusals come before the database is touched and before the question is asked.
bool remove(const AppContext &ctx, Prompter &prompter, const QString &userId)
{
    if (userId == AppContext::superuserId()) {
        prompter.error(QStringLiteral("超级用户不能被删除."));
        return false;
    }
    // The screen lock could never be opened again.
    if (userId == ctx.operatorId) {
        prompter.error(QStringLiteral("不能删除当前登录的帐号."));
        return false;
    }
    QString name;
    try {
        // With no such row, scalar's value turns into an empty name, and the question and log
        // texts show it empty.
        name = scalar(ctx.db(), QStringLiteral("SELECT UserName FROM Users WHERE UserID=:u"),
                      {{QStringLiteral(":u"), userId}})
                   .toString();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    // A no, or the default, leaves everything unchanged and returns false without logging.
    if (!prompter.askDefaultNo(QStringLiteral("是否删除帐号<") + name + QStringLiteral(">?"), Prompter::sysCaption(),
                               Icon::Question))
        return false;
    LoggedOp op;
    op.purview = kPurview;
    op.successText = QStringLiteral("删除帐号成功.姓名:[") + name + QLatin1Char(']');
    op.failureText = QStringLiteral("删除系统帐号失败.员姓名:[") + name + QLatin1Char(']');
    op.showError = false;
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tx, LoggedOp &) {
        // Sales, card operations and log rows keep their operator number:
        // they are the history behind every balance and every report.
        exec(tx, QStringLiteral("DELETE FROM UserPurviews WHERE UserID=:u"), {{QStringLiteral(":u"), userId}});
        exec(tx, QStringLiteral("DELETE FROM Users WHERE UserID=:u"), {{QStringLiteral(":u"), userId}});
    });
    if (!out)
        prompter.error(QStringLiteral("删除帐号出错"));
    return out.ok;
}

// Each prefix given adds one escaped LIKE condition, joined with AND. Two empty prefixes give
// plain "SELECT * FROM Users".
QueryTableModel::Query listQuery(const QString &userIdPrefix, const QString &namePrefix)
{
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT * FROM Users");
    QStringList where;
    if (!userIdPrefix.isEmpty()) {
        where << QStringLiteral("UserID LIKE :id") + likeEscape();
        q.binds[QStringLiteral(":id")] = likePrefix(userIdPrefix);
    }
    if (!namePrefix.isEmpty()) {
        where << QStringLiteral("UserName LIKE :name") + likeEscape();
        q.binds[QStringLiteral(":name")] = likePrefix(namePrefix);
    }
    if (!where.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return q;
}

// Wrapping the listed query as a subquery with the same binds makes the total follow the same
// filter. COALESCE turns an empty list's NULL into 0.
double usernumSum(const QSqlDatabase &db, const QueryTableModel::Query &query)
{
    return scalar(db,
                  QStringLiteral("SELECT COALESCE(SUM(usernum),0) FROM (") + query.sql + QStringLiteral(") AS listed"),
                  query.binds)
        .toDouble();
}

// The total from usernumSum is shown in the name column's footer, next to the "汇总" label under the
// number column.
std::vector<ColumnSpec> listColumns(double usernumSum)
{
    auto column = [](const char *field, const char *title, int width) {
        ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    std::vector<ColumnSpec> cols;
    ColumnSpec id = column("UserID", "帐号", 10);
    id.footer = FooterKind::Label;
    id.footerText = QStringLiteral("汇总");
    cols.push_back(id);
    ColumnSpec name = column("UserName", "姓名", 14);
    name.footer = FooterKind::Label;
    name.footerText = fmt::general(usernumSum);
    cols.push_back(name);
    cols.push_back(column("usertel", "联系电话", 16));
    cols.push_back(column("useraddr", "联系地址", 30));
    return cols;
}

} // namespace hy::operators
