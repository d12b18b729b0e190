#pragma once

#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace hy {
class AppContext;
}

// Stock receipts ("商品进货") and returns to supplier ("商品退货"): pending
// lines in jhdls, booked into spinfo.kc and filed in jhd when confirmed.
// Both windows share the work table; each handles only the lines of its kind.
namespace hy::movement {

enum class Kind { Receipt, Return };

// The kind as stored in jhdls.jhth and jhd.jhdjhth: "进货" or "退货".
QString kindText(Kind kind);

// What the line dialog does: add a line for a goods, or edit a pending line.
enum class LineMode { NewLine, EditLine };

// Fields a refusal puts the focus on (Outcome::focus).
inline QString fieldName()
{
    return QStringLiteral("name");
}
inline QString fieldCode()
{
    return QStringLiteral("code");
}
inline QString fieldUnit()
{
    return QStringLiteral("unit");
}
inline QString fieldQuantity()
{
    return QStringLiteral("quantity");
}

// Purviews the line changes are logged under; 4010 files some failures.
constexpr int receiptPurview = 4002;
constexpr int returnPurview = 4003;
constexpr int movementFailurePurview = 4010;

// The goods list on opening: stock goods, newest first.
QueryTableModel::Query goodsStatement();
// The search box: receipts find goods whose code or name begins with the
// text, over all goods; returns find stock goods whose code begins with it,
// or any goods whose name does.
QueryTableModel::Query searchStatement(Kind kind, const QString &text);
std::vector<ColumnSpec> goodsColumns(Kind kind);

// The pending lines of `kind`, in the order they were added, with a footer.
QueryTableModel::Query pendingStatement(Kind kind);
std::vector<ColumnSpec> pendingColumns();

// Every confirmed movement of goods `goodsId`, receipts and returns alike.
QueryTableModel::Query historyStatement(int goodsId);
std::vector<ColumnSpec> historyColumns();

// What the line dialog shows and saves.
struct Line {
    int goodsId = -1;
    int lineId = -1;
    QString name;
    QString code;
    QString unit;
    QString colour;
    QString size;
    QString brand;
    double stock = 0;
    QString goodsRemark; // of stock goods only
    double price = 0;
    double quantity = 1;
    QString remark;
};

// A new line for goods `goodsId`: price from its purchase price, quantity 1.
// Nothing when the goods is gone.
std::optional<Line> loadNewLine(const QSqlDatabase &db, int goodsId);
// Pending line `lineId` with its goods. Nothing when it is gone.
std::optional<Line> loadPendingLine(const QSqlDatabase &db, int lineId);

struct LineInput {
    Kind kind = Kind::Receipt;
    LineMode mode = LineMode::NewLine;
    Line line;
    bool unitListEmpty = false;
};

// OK of the line dialog: the checks of its kind and mode, then the pending
// line is inserted or updated and logged. Failure messages are the dialog's.
Outcome saveLine(const AppContext &ctx, Prompter &prompter, const LineInput &input);

// "删除": removes one pending line (no question). False on a database error.
bool deleteLine(const AppContext &ctx, Prompter &prompter, int lineId);

// "确定": books every pending line of `kind` into stock and history and
// removes them, all in one transaction.
Outcome confirm(const AppContext &ctx, Prompter &prompter, Kind kind);

// "取消": removes the pending lines of `kind`.
bool cancelPending(const AppContext &ctx, Prompter &prompter, Kind kind);

} // namespace hy::movement
