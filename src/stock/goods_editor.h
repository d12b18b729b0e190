#pragma once

#include "core/prompter.h"
#include "stock/goods_pick_lists.h"
#include "stock/goods_record.h"

#include <QSqlDatabase>

#include <optional>

namespace hy {
class AppContext;
}

// Goods dialog operations: loading, the code check and saving goods rows.
namespace hy::goods {

// Fields a refusal puts the focus on (Outcome::focus).
inline QString fieldName()
{
    return QStringLiteral("name");
}
inline QString fieldCode()
{
    return QStringLiteral("code");
}
inline QString fieldCategory()
{
    return QStringLiteral("category");
}
inline QString fieldBrand()
{
    return QStringLiteral("brand");
}
inline QString fieldUnit()
{
    return QStringLiteral("unit");
}

GoodsPickLists loadPickLists(const QSqlDatabase &db);

// What a new goods row starts with: not counted, on sale, no exchange.
GoodsRecord addDefaults();

// The row with its category name (empty when the category was deleted);
// nothing when the row is gone.
std::optional<GoodsRecord> load(const QSqlDatabase &db, int id);

// True when some goods row carries `code`.
bool codeTaken(const QSqlDatabase &db, const QString &code);

// Enter in the code box: "编号重复" (error icon) when the code is taken.
// Returns true when it was.
bool warnIfCodeTaken(const QSqlDatabase &db, Prompter &prompter, const QString &code);

// OK in EditMode::Add: checks, insert, log, message. A category typed that
// does not exist yet is created.
Outcome add(const AppContext &ctx, Prompter &prompter, const GoodsRecord &goods);

// OK in EditMode::Modify for goods `id`.
Outcome modify(const AppContext &ctx, Prompter &prompter, int id, const GoodsRecord &goods);

// "删除": asks, deletes and logs. True when the row was deleted.
Outcome remove(const AppContext &ctx, Prompter &prompter, int id, const QString &name);

} // namespace hy::goods
