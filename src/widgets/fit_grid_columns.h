#pragma once

#include "core/query_table_model.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace hy {

// Fits a grid's columns to the rows read, each at least as wide as its
// column's width in characters (a Chinese character counts two). Runs once
// the view has laid out the rows of a new result, which it does after the
// current event.
inline void fitGridColumns(QTableView *grid, const QueryTableModel *model)
{
    QTimer::singleShot(0, grid, [grid, model = QPointer<const QueryTableModel>(model)] {
        if (!model)
            return;
        grid->resizeColumnsToContents();
        const int charW = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const auto &cols = model->columns();
        for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
            const int wanted = cols[static_cast<size_t>(c)].width * charW + 12;
            grid->setColumnWidth(c, std::max(grid->columnWidth(c), wanted));
        }
    });
}

} // namespace hy
