#pragma once

#include "core/query_table_model.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace hy {

// Gives each column of `view` the width its spec asks for (in characters),
// never narrower than its title.
inline void applyColumnWidths(QTableView *view, const std::vector<ColumnSpec> &columns)
{
    const int charW = view->fontMetrics().averageCharWidth();
    for (int c = 0; c < int(columns.size()); ++c) {
        const ColumnSpec &spec = columns[size_t(c)];
        if (spec.width > 0)
            view->setColumnWidth(c, std::max(spec.width * charW + 12, view->horizontalHeader()->sectionSizeHint(c)));
    }
}

} // namespace hy
