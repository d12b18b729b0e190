/*
 * Read-only table model. setRows replaces the ids and the texts inside one model reset, so
 * attached views rebuild completely. Ids and rows stay matched by position, and the header list
 * alone sets the column count. Only the display role is answered.
 */
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace hy {

// Read-only grid model over rows of ready-formatted texts, each row carrying
// the id of the record it shows.
class TextRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TextRowsModel(QStringList headers, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_headers(std::move(headers))
    {
    }

    void setRows(QList<int> ids, QList<QStringList> rows)
    {
        beginResetModel();
        m_ids = std::move(ids);
        m_rows = std::move(rows);
        endResetModel();
    }

    // Any row outside the id list gives -1. For example, with ids {7, 9}, idAt(1) is 9 while
    // idAt(2) and idAt(-1) are -1.
    int idAt(int row) const { return row >= 0 && row < m_ids.size() ? m_ids.at(row) : -1; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const QStringList &r = m_rows.at(index.row());
        // A row shorter than the header list shows empty text in its missing cells instead of
        // failing.
        return index.column() < r.size() ? r.at(index.column()) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < m_headers.size())
            return m_headers.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_headers;
    QList<int> m_ids;
    QList<QStringList> m_rows;
};

} // namespace hy
