#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

namespace hy {

// The look small lists in settings windows share: whole rows selected,
// read only, fixed row heights.
inline void setupListGrid(QTableView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
}

// The look of the grids over a query's whole result (list windows, query
// windows): whole rows selected, read only, no word wrap, alternating rows,
// column titles the operator can resize. Row heights never follow the
// content, so a long result is never measured row by row.
inline void setupResultGrid(QTableView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const int rowHeight = view->fontMetrics().height() + 8;
    QHeaderView *rows = view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);
    rows->setMinimumSectionSize(rowHeight);
    rows->hide();
    QHeaderView *titles = view->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(true);
    titles->setHighlightSections(false);
}

// The row "删除(&D)" acts on: the current one, else the first.
inline int currentOrFirstRow(const QTableView *view)
{
    const int rows = view->model() ? view->model()->rowCount() : 0;
    if (rows == 0)
        return -1;
    const int r = view->currentIndex().row();
    return r >= 0 && r < rows ? r : 0;
}

} // namespace hy
