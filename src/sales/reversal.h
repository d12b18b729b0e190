#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// Reversal of a settled sale ("冲帐"): the sale and its lines go, the goods
// go back to stock, and a card sale's money, gift money, points and totals
// go back to the card exactly as the sale recorded them.
namespace hy::reversal {

inline constexpr int kPurview = 2020;

// The card whose sales are listed; a card in any state.
struct CardView {
    QString cardId;
    double balance = 0;
    QString name;
    QString typeName;
    double rebate = 100;
    qint64 points = 0;
    double jzgz = 0;
};
// Nothing when there is no such card. Throws DbError.
std::optional<CardView> loadCard(const QSqlDatabase &db, const QString &cardId);

// The open sales of card `cardId`, or the walk-in sales when it is empty, newest first.
QueryTableModel::Query salesQuery(const QString &cardId);
std::vector<ColumnSpec> salesColumns();
QueryTableModel::Query linesQuery(qint64 sale);
std::vector<ColumnSpec> lineColumns();

inline QString hintText()
{
    return QStringLiteral("请选择要冲帐的记录，然后单击[冲帐]按钮 ");
}
inline QString nothingText()
{
    return QStringLiteral("没有找到要冲帐的单据。");
}

// "冲帐" on sale `sale` (0 when the list is empty): asks, then in one
// transaction gives back stock, counts and card values, removes the sale,
// writes the journal row, the log row and applies the upgrade rules.
Outcome reverseSale(const AppContext &ctx, Prompter &prompter, qint64 sale);

} // namespace hy::reversal
