#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QString>

#include <vector>

namespace hy {

// "添加(&A)" of the card number range window.
struct CardRangeInput {
    QString start;
    QString end;

    static QString startField() { return QStringLiteral("start"); }
    static QString endField() { return QStringLiteral("end"); }
};

namespace cardranges {

// Checks the range (both ends given, of the same length) and stores it;
// tells "设置成功". Nothing is logged.
Outcome add(const AppContext &ctx, Prompter &prompter, const CardRangeInput &input);

QueryTableModel::Query listQuery();
std::vector<ColumnSpec> listColumns();

} // namespace cardranges
} // namespace hy
