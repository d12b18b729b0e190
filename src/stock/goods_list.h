#pragma once

#include "core/query_table_model.h"
#include "stock/goods_filter.h"

#include <QSqlDatabase>

#include <vector>

// Statements of the goods list ("商品管理"). Goods whose category was
// deleted are listed with an empty category so that they can still be
// changed or deleted.
namespace hy::goods {

// Every goods row, newest first.
QueryTableModel::Query listStatement();
// The rows matching `filter`; every value is bound.
QueryTableModel::Query filteredStatement(const GoodsFilter &filter);

// Columns of the list, in order; the footer shows "汇总" under the first.
std::vector<ColumnSpec> listColumns();
// Whether clicking the title of the column showing `field` sorts the list.
bool sortsByTitle(const QString &field);

GoodsFilterLists loadFilterLists(const QSqlDatabase &db);
// Texts of the chosen entries; the first entry of a box sets no condition.
GoodsFilter filterFromChoice(const GoodsFilterLists &lists, const GoodsFilterChoice &choice);

} // namespace hy::goods
