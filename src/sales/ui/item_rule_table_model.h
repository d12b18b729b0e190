/*
 * Declares the column ids, a ColumnDef that pairs an id with its header title, and read access to
 * the rows by position.
 */
#pragma once

#include "sales/item_rule_row.h"

#include <QAbstractTableModel>
#include <QList>

#include <vector>

namespace hy {

// Rows of a card type's per-item rules shown with a chosen set of columns.
class ItemRuleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Column { Name, Unit, Code, Price, ListPrice, Rate, Special, Kind };
    struct ColumnDef {
        Column column;
        QString title;
    };

    explicit ItemRuleTableModel(std::vector<ColumnDef> columns, QObject *parent = nullptr);

    void setRows(QList<ItemRuleRow> rows);
    const QList<ItemRuleRow> &rows() const { return m_rows; }
    // Any index out of range, -1 included, gives null rather than failing, so callers can pass an
    // invalid current row.
    const ItemRuleRow *row(int i) const { return i >= 0 && i < m_rows.size() ? &m_rows[i] : nullptr; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ColumnDef> m_columns;
    QList<ItemRuleRow> m_rows;
};

} // namespace hy
