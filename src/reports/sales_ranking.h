#pragma once

#include "core/query_table_model.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace hy::reports {

// One half of the sales ranking ("上午查询" or "下午查询").
struct RankingHalf {
    QString goodsName; // prefix of the goods name ("" for all goods)
    QDateTime from;    // both ends included
    QDateTime to;
};

// Sold quantity and takings per goods line kind, bar code and price.
QueryTableModel::Query rankingQuery(const RankingHalf &half);
std::vector<ColumnSpec> rankingColumns();
// Reads the half's ranking into `model` (a few hundred lines at most) and
// sums its footer from those lines, so the grouping runs once. Throws DbError.
void loadRanking(QueryTableModel &model, const QSqlDatabase &db, const RankingHalf &half);

// The half's takings from every settled bill of its period, whatever goods.
struct RankingTotals {
    double card = 0; // "卡金：": card money and gift money
    double cash = 0; // "现金：": cash, credit card and vouchers
};
// Throws DbError.
RankingTotals rankingTotals(const QSqlDatabase &db, const RankingHalf &half);

// The opening periods of today: the morning to 15:59:59, the afternoon from 16:00:00.
RankingHalf morningOf(const QDate &day);
RankingHalf afternoonOf(const QDate &day);

} // namespace hy::reports
