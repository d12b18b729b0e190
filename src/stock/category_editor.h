#pragma once

#include "core/prompter.h"
#include "core/query_table_model.h"
#include "stock/category_record.h"

#include <QSqlDatabase>

#include <optional>

namespace hy {
class AppContext;
}

// Goods categories: the category dialog ("产品分类") and list ("商品分类").
namespace hy::categories {

inline QString fieldName()
{
    return QStringLiteral("name");
}

std::optional<CategoryRecord> load(const QSqlDatabase &db, int id);

// OK in EditMode::Add: refuses an empty or existing name, inserts and logs.
Outcome add(const AppContext &ctx, Prompter &prompter, const CategoryRecord &category);
// OK in EditMode::Modify for category `id`; names are not checked for duplicates.
Outcome modify(const AppContext &ctx, Prompter &prompter, int id, const CategoryRecord &category);
// "删除": asks and deletes; goods of the category are left alone.
Outcome remove(const AppContext &ctx, Prompter &prompter, int id, const QString &name);

// Every category, newest first.
QueryTableModel::Query listStatement();
// Categories whose name starts with `namePrefix` (typed text, matched literally).
QueryTableModel::Query searchStatement(const QString &namePrefix);

// Columns of the category list.
std::vector<ColumnSpec> listColumns();

} // namespace hy::categories
