#pragma once

#include "core/query_table_model.h"

#include <QWidget>

class QTableView;

namespace hy {

class GridFooter;

// A read-only result grid with its footer row underneath: fixed row
// heights, rows read on demand, widths from the columns, footer sums read in
// the background.
class QueryGrid : public QWidget {
    Q_OBJECT
public:
    explicit QueryGrid(QWidget *parent = nullptr);

    QueryTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    GridFooter *footer() const { return m_footer; }

    void setColumns(std::vector<ColumnSpec> columns);
    // Clicking a title sorts the rows, alternating ascending and descending.
    void setSortable(bool on);

signals:
    // Sorting or the footer sums could not be read; `error` says why.
    void failed(const QString &error);

private:
    QueryTableModel *m_model;
    QTableView *m_view;
    GridFooter *m_footer;
    bool m_sortable = false;
};

} // namespace hy
