/*
 * Backs the till's lines grid with a list of sale lines that setLines replaces as a whole. data
 * turns each line into display text, with the numeric columns formatted and right aligned. flags
 * and setData decide per cell whether typing is allowed, mapping a grid column to a
 * checkout::LineColumn through editColumn. An accepted edit is not stored here: setData hands the
 * line's id, the engine column and the new value to the edit handler, which is expected to reload
 * the grid through setLines.
 */
#include "sale_lines_model.h"

#include "core/text_format.h"

namespace hy {

namespace {

// The order must match the titles in headerData; ColumnCount stays last so its value is the number
// of columns (9).
enum Col { Name, Unit, Num, Price, Cost, Rebate, RealPay, Kind, Remark, ColumnCount };

// Name, Unit and Kind have no engine column, so they get std::nullopt and are never editable.
std::optional<checkout::LineColumn> editColumn(int col)
{
    switch (col) {
    case Num:
        return checkout::LineColumn::Quantity;
    case Price:
        return checkout::LineColumn::Price;
    case Cost:
        return checkout::LineColumn::Cost;
    case Rebate:
        return checkout::LineColumn::Rebate;
    case RealPay:
        return checkout::LineColumn::RealPay;
    case Remark:
        return checkout::LineColumn::Remark;
    default:
        return std::nullopt;
    }
}

} // namespace

void SaleLinesModel::setLines(QList<checkout::SaleLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

int SaleLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int SaleLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SaleLinesModel::data(const QModelIndex &index, int role) const
{
    // A stale index past the end of the list, for instance during a reset, yields an empty value
    // instead of reading out of range.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const checkout::SaleLine &l = m_lines.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        // Num through RealPay (columns 2 to 6) are the numeric ones and are right aligned; the
        // text columns keep the default alignment.
        return c >= Num && c <= RealPay ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Name:
        return l.name;
    case Unit:
        return l.unit;
    case Num:
        return fmt::fixed2(l.num);
    case Price:
        return fmt::fixed2(l.price);
    case Cost:
        return fmt::fixed2(l.cost);
    case Rebate:
        // The rebate uses the general format, unlike the two-decimal format of the other amounts.
        return fmt::general(l.rebate);
    case RealPay:
        return fmt::fixed2(l.realPay);
    case Kind:
        return l.kind;
    case Remark:
        return l.remark;
    default:
        return {};
    }
}

QVariant SaleLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[] = {"项目名称", "单位",     "数量", "单价", "应收金额",
                                         "折扣",     "实收金额", "类型", "备注"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags SaleLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A locked model, or an index outside the grid, keeps the base flags, so no cell opens an
    // editor.
    if (!index.isValid() || m_locked)
        return f;
    const auto col = editColumn(index.column());
    if (!col)
        return f;
    // The quantity of a line whose kind equals checkout::countKind() stays read-only, while its
    // other edit columns remain editable.
    if (*col == checkout::LineColumn::Quantity && m_lines.at(index.row()).kind == checkout::countKind())
        return f;
    return f | Qt::ItemIsEditable;
}

bool SaleLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_locked || !m_onEdit)
        return false;
    const auto col = editColumn(index.column());
    if (!col)
        return false;
    // Text equal to what is shown, e.g. typing "2.00" back into a cell that already shows "2.00",
    // is refused before the handler runs, so no write and no reload happen.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return false;
    // The handler reloads the lines; the reset it causes repaints the grid.
    return m_onEdit(m_lines.at(index.row()).id, *col, value);
}

} // namespace hy
