#pragma once

#include "stock/goods_filter.h"
#include "stock/list_statement.h"

#include <QSqlDatabase>

// Statements of the goods list ("商品管理"). Goods whose category was
// deleted are listed with an empty category so that they can still be
// changed or deleted.
namespace hy::goods {

// Every goods row, newest first.
ListStatement listStatement();
// The rows matching `filter`; every value is bound.
ListStatement filteredStatement(const GoodsFilter &filter);

GoodsFilterLists loadFilterLists(const QSqlDatabase &db);
// Texts of the chosen entries; the first entry of a box sets no condition.
GoodsFilter filterFromChoice(const GoodsFilterLists &lists, const GoodsFilterChoice &choice);

} // namespace hy::goods
