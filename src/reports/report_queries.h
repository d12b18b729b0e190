#pragma once

#include "core/query_table_model.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hy::reports {

// The read-only query windows over card operations, sales, points, expenses
// and stock. Each has one statement built from its filters, its columns with
// their footer, and a spreadsheet file for its export.
enum class Report {
    CardIssue,        // "发卡查询"
    Recharge,         // "充值查询"
    CardReturn,       // "退卡查询"
    CardChange,       // "换卡查询"
    Reversal,         // "冲帐查询"
    PointsAdjustment, // "积分增减表"
    PointsCarryOver,  // "积分结转查询"
    CardJournal,      // "明细查询"
    Exchange,         // "兑换查询"
    Salesperson,      // "业务员统计"
    Expense,          // "支出查询"
    SalesSummary,     // "消费统计"
    SoldLines,        // "销量查询"
    StockMovements,   // "进退货查询"
    StockTakes,       // "盘库信息查询"
};

// Payment modes of the sales summary's list, in its order.
enum class PayMode { All, Card, Cash, CreditCard, Voucher, Combined, Waived };
// Movement kinds of the receipts-and-returns query.
enum class MoveKind { All, Receipt, Return };

// What a query window's boxes hold. An empty text adds no condition.
struct ReportFilter {
    QDateTime from; // both ends included
    QDateTime to;
    QString cardId;      // prefix of the card number (either number in "换卡查询")
    QString operatorId;  // prefix of the operator; whole value in "支出查询" and "进退货查询"
    QString salesperson; // prefix of the salesperson ("业务员统计")
    QString cardType;    // RebateInfo.TypeName
    QString description; // "充值查询": LIKE pattern exactly as typed
    QString goodsName;   // prefix; whole name in "进退货查询"
    QString goodsCode;   // prefix; whole code in "进退货查询"
    QString payee;       // whole value ("支出查询")
    QString handler;     // whole value ("支出查询")
    QString billNo;      // prefix of the bill number ("销量查询")
    QString brand;       // whole brand ("销量查询")
    QString stockTakeNo; // whole stock-take number ("盘库信息查询")
    PayMode payMode = PayMode::All;
    MoveKind moveKind = MoveKind::All;
};

// The statement of the window's query button, for the engine `db` is on.
QueryTableModel::Query reportQuery(Report report, const ReportFilter &filter, const QSqlDatabase &db);
// What the window shows when it opens (`filter` holds the opening period),
// or nothing for the windows that open empty.
std::optional<QueryTableModel::Query> openingQuery(Report report, const ReportFilter &filter);
// Grid columns, with "汇总" (or "合计") under the first one and the sums.
std::vector<ColumnSpec> reportColumns(Report report);
// Spreadsheet file of the export, in the program folder.
QString exportFileName(Report report);

// The stored fkfs of a payment mode ("" for all).
QString storedPayMode(PayMode mode);
// The texts of the payment-mode list, in the order of PayMode.
QStringList payModeCaptions();
// The texts of the movement-kind list, in the order of MoveKind.
QStringList moveKindCaptions();

// Every card type name, by key. Throws DbError.
QStringList cardTypeNames(const QSqlDatabase &db);
// Every brand name, by key. Throws DbError.
QStringList brandNames(const QSqlDatabase &db);
// Every stock-take number, newest first. Throws DbError.
QStringList stockTakeNumbers(const QSqlDatabase &db);

// The condition that keeps the carry-over rows of the carry-over window and
// leaves out those an earlier checkout wrote for its automatic conversion
// (rows naming their sale); `table` is "" or the table's name and a dot.
// Written as one expression, so the engine finds the rows through the time
// index of the period rather than through the sale index, where "no sale"
// is most of the journal.
inline QString windowCarryOverOnly(const QString &table)
{
    return QStringLiteral("coalesce(") + table + QStringLiteral("ConsumeSN, 0) = 0");
}

// The stored CardID of a checkout bill not yet settled: never counted.
inline QString pendingBillCard()
{
    return QStringLiteral("卡消费");
}

} // namespace hy::reports
