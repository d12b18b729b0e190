/*
 * A table model over a list of ItemRuleRow values whose visible columns are set by the ColumnDef
 * list given at construction. Each view column maps to one Column id and a header title, so two
 * views can show the same rows with different layouts. setRows() swaps the whole list inside a
 * model reset. data() formats the four numeric columns with fmt::general and right-aligns them.
 */
#include "item_rule_table_model.h"

#include "core/text_format.h"

namespace hy {

ItemRuleTableModel::ItemRuleTableModel(std::vector<ColumnDef> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void ItemRuleTableModel::setRows(QList<ItemRuleRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ItemRuleTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemRuleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ItemRuleTableModel::data(const QModelIndex &index, int role) const
{
    // Indexes past the last row give an empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ItemRuleRow &r = m_rows[index.row()];
    const Column c = m_columns[static_cast<size_t>(index.column())].column;
    // The price, list price, rate and special columns are numeric and right-aligned; all other
    // columns are left-aligned.
    const bool number = c == Column::Price || c == Column::ListPrice || c == Column::Rate || c == Column::Special;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case Column::Name:
        return r.name;
    case Column::Unit:
        return r.unit;
    case Column::Code:
        return r.code;
    case Column::Price:
        return fmt::general(r.price);
    case Column::ListPrice:
        return fmt::general(r.listPrice);
    case Column::Rate:
        return fmt::general(r.rate);
    case Column::Special:
        return fmt::general(r.special);
    case Column::Kind:
        return r.kind;
    }
    // This is reached only for a value outside the Column enum.
    return {};
}

QVariant ItemRuleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns[static_cast<size_t>(section)].title;
}

} // namespace hy
