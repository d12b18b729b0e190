#pragma once

#include "core/query_table_model.h"

#include <QDate>
#include <QString>

#include <vector>

namespace hy::reports {

// What the operation log list shows. With no dates every entry is listed.
struct OpLogFilter {
    // Entries from midnight of `from` up to and including midnight of `to`.
    QDate from;
    QDate to;
    // Start of the operator's name ("" for every operator).
    QString operatorName;
    // Module name as the list shows it ("" for every module).
    QString module;
};

// The list's statement, newest first; only entries whose operator still
// exists are listed.
QueryTableModel::Query opLogQuery(const OpLogFilter &filter = {});
// Its columns: time, operator, module (from the purview number), result,
// description; ID and PurviewID are read but not shown.
std::vector<ColumnSpec> opLogColumns();

} // namespace hy::reports
