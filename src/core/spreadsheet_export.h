#pragma once

#include "app_context.h"
#include "prompter.h"
#include "query_table_model.h"

#include <QString>

#include <functional>

namespace hy {

// Opens a written file with the desktop's default program. Windows pass one
// that goes through the desktop services; tests pass one that records.
using FileOpener = std::function<void(const QString &path)>;

namespace exporting {
inline QString defaultFileName()
{
    return QStringLiteral("vip.xls");
}
inline QString nothingToExport()
{
    return QStringLiteral("没有可导出项。");
}
inline QString confirmExport()
{
    return QStringLiteral("确认要导出数据吗？");
}
inline QString exportFailed()
{
    return QStringLiteral("导出失败：");
}
} // namespace exporting

// Writes every row of `model` (its columns with their titles; numbers as
// numbers, dates as dates) as a workbook at `path`, replacing an existing
// file only once the new one is complete. Rows beyond one worksheet's limit
// continue on further worksheets. Returns false with `error` set.
bool writeWorkbook(const QueryTableModel &model, const QString &path, QString *error);

// The list windows' export: refuses an empty or closed list, asks, writes
// programDir + `fileName`, then opens it.
Outcome exportList(const QueryTableModel &model, const AppContext &ctx, Prompter &prompter, const FileOpener &open,
                   const QString &fileName = exporting::defaultFileName());

} // namespace hy
