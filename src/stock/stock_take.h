#pragma once

#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace hy {
class AppContext;
}

// Stock-taking ("库存盘点"): counts typed into spinfo.pds while counting,
// the difference found kept in spinfo.yks, and the confirmation that books
// the differences and files a snapshot in pdinfo/pdmx.
namespace hy::stocktake {

// The purview the confirmation is logged under.
constexpr int stockTakePurview = 1020;

// Difference filter of the search box "盈亏类型".
enum class DifferenceFilter { All, Surplus, Shortage };
// Status filter "状态".
enum class StatusFilter { All, OnSale, OffSale };

struct Filter {
    QString code = {}; // exact goods code; empty sets no condition
    QString name = {}; // exact goods name; empty sets no condition
    DifferenceFilter difference = DifferenceFilter::All;
    StatusFilter status = StatusFilter::All;
};

// Entries of the two filter boxes, in the order of the enums.
QStringList differenceEntries(); // "所有", "盘盈", "盘亏"
QStringList statusEntries();     // "全部", "上架", "下架"

// On opening the list shows nothing.
QueryTableModel::Query emptyStatement();
// Every stock goods, newest first (also those whose category was deleted).
QueryTableModel::Query countingStatement();
QueryTableModel::Query filteredStatement(const Filter &filter);
std::vector<ColumnSpec> columns();

// Fields of the grid a count is typed into.
inline QString countField()
{
    return QStringLiteral("pds");
}
inline QString differenceField()
{
    return QStringLiteral("yks");
}
inline QString remarkField()
{
    return QStringLiteral("bz");
}

// "开始盘点": every goods starts counted at its booked stock, no difference.
bool startCounting(const AppContext &ctx, Prompter &prompter);

// A count typed for goods `id`: stores the count, the remark and the
// difference from the stock booked at this moment. Returns the difference
// stored; nothing on a database error (shown) or for a count below zero
// (refused with "盘点数不能小于零.").
struct CountResult {
    bool ok = false;
    double difference = 0;
};
CountResult saveCount(const AppContext &ctx, Prompter &prompter, int id, double counted, const QString &remark);

// "确定盘点". `listHasRows`: whether the window lists any goods.
Outcome confirm(const AppContext &ctx, Prompter &prompter, bool listHasRows);

// The stock-take number of a confirmation at `t`: "YYYYMMDDHHNNSS".
QString stockTakeNumber(const QDateTime &t);

} // namespace hy::stocktake
