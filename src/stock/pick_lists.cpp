/*
 * Serves the four simple look-up lists: units, brands, colours and sizes, each a table with an id
 * and one name column. kind maps a PickList to its fixed table, column, texts and Enter rule.
 * items, add, enter and remove build their SQL from that kind, and adds and deletes run through
 * runLogged with logging turned off.
 */
#include "pick_lists.h"

#include "core/database.h"
#include "core/logged_operation.h"

#include <QSqlQuery>

namespace hy {

// Kinds are built once, on the first call, and returned by reference. Units and brands set the
// Enter-on-empty rule; colours and sizes do not.
const PickListKind &PickLists::kind(PickList list)
{
    static const PickListKind units{QStringLiteral("计量单位"),
                                    QStringLiteral("单位名称"),
                                    QStringLiteral("dw"),
                                    QStringLiteral("dwmc"),
                                    QStringLiteral("单位"),
                                    QStringLiteral("单位不能为空"),
                                    true};
    static const PickListKind brands{QStringLiteral("品牌设置"),
                                     QStringLiteral("品牌名称"),
                                     QStringLiteral("ppset"),
                                     QStringLiteral("ppname"),
                                     QStringLiteral("品牌"),
                                     QStringLiteral("品牌不能为空"),
                                     true};
    static const PickListKind colours{QStringLiteral("颜色设置"),
                                      QStringLiteral("颜色名称"),
                                      QStringLiteral("ysset"),
                                      QStringLiteral("ysname"),
                                      QStringLiteral("颜色"),
                                      QStringLiteral("颜色不能为空"),
                                      false};
    static const PickListKind sizes{QStringLiteral("尺码设置"),
                                    QStringLiteral("尺码型号"),
                                    QStringLiteral("cmset"),
                                    QStringLiteral("cmname"),
                                    QStringLiteral("尺码"),
                                    QStringLiteral("尺码型号不能为空"),
                                    false};
    switch (list) {
    case PickList::Units:
        return units;
    case PickList::Brands:
        return brands;
    case PickList::Colours:
        return colours;
    case PickList::Sizes:
        // Sizes, and any value outside the listed cases, fall through to the sizes kind.
        break;
    }
    return sizes;
}

// Table and column names come only from the fixed kinds above.
QList<PickItem> PickLists::items(const QSqlDatabase &db, PickList list)
{
    const PickListKind &k = kind(list);
    QList<PickItem> out;
    // Rows come newest first, and each item pairs the row id, which remove takes, with its name.
    QSqlQuery q = exec(db, QStringLiteral("SELECT id, %1 FROM %2 ORDER BY id DESC").arg(k.column, k.table));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

namespace {

// Neither success nor failure is logged; only the done text is given.
LoggedOp unlogged(const QString &doneText)
{
    LoggedOp op;
    op.logSuccess = false;
    op.logFailure = false;
    op.doneText = doneText;
    return op;
}

} // namespace

Outcome PickLists::add(const AppContext &ctx, Prompter &prompter, PickList list, const QString &name)
{
    const PickListKind &k = kind(list);
    // Only a truly empty name is refused; whitespace is stored as typed.
    if (name.isEmpty()) {
        prompter.info(k.emptyMessage);
        return Outcome::refused(fieldName());
    }
    const Outcome out =
        runLogged(ctx, prompter, unlogged(QStringLiteral("信息增加成功")), [&](const QSqlDatabase &db, LoggedOp &) {
            exec(db, QStringLiteral("INSERT INTO %1(%2) VALUES(:name)").arg(k.table, k.column),
                 {{QStringLiteral(":name"), name}});
        });
    // A falsy outcome from runLogged becomes a refusal naming the name field, so the dialog can
    // refocus it.
    return out ? out : Outcome::refused(fieldName());
}

Outcome PickLists::enter(const AppContext &ctx, Prompter &prompter, PickList list, const QString &name)
{
    // For units and brands, an empty name goes on to add, which shows the empty-name message. For
    // colours and sizes it is refused silently.
    if (name.isEmpty() && !kind(list).enterAddsWhenEmpty)
        return Outcome::refused(fieldName());
    return add(ctx, prompter, list, name);
}

Outcome PickLists::remove(const AppContext &ctx, Prompter &prompter, PickList list, std::optional<int> id)
{
    // An empty id refuses without a message or a database call.
    if (!id)
        return Outcome::refused();
    const PickListKind &k = kind(list);
    return runLogged(ctx, prompter, unlogged(QStringLiteral("信息删除成功")), [&](const QSqlDatabase &db, LoggedOp &) {
        // Goods rows that use the deleted text are not touched, since goods store the name text
        // rather than this id.
        exec(db, QStringLiteral("DELETE FROM %1 WHERE id=:id").arg(k.table), {{QStringLiteral(":id"), *id}});
    });
}

} // namespace hy
