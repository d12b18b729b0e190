#pragma once

#include <QHeaderView>
#include <QPointer>

class QAbstractTableModel;
class QTableView;

namespace hy {

class QueryTableModel;

// The summary row under a list grid: one cell per column, showing the
// model's footer texts, kept aligned with the grid's columns and scrolling.
class GridFooter : public QHeaderView {
    Q_OBJECT
public:
    GridFooter(QTableView *grid, QueryTableModel *model, QWidget *parent = nullptr);

    // The text shown under `column`.
    QString text(int column) const;

private:
    void syncSections();

    QPointer<QTableView> m_grid;
    QueryTableModel *m_source;
    QAbstractTableModel *m_texts;
};

} // namespace hy
