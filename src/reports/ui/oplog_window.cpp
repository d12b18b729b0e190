/*
 * Shows the operation log in a read-only list window. The constructor adds two date boxes and a
 * query button to the base window's tools, starts them at today and tomorrow, and opens on the log
 * with no period applied. query rebuilds the statement from the two dates and reloads the grid.
 * Printing shows a preview and then exports the grid.
 */
#include "oplog_window.h"

#include "reports/oplog_query.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace hy {

namespace {

// The log is only read: nothing is added, changed or deleted.
ListWindowConfig listConfig()
{
    ListWindowConfig c;
    c.printTitle = QStringLiteral("操作员日志-览表");
    // Add and modify are hidden; remove keeps its caption with both flags off, and only export and
    // back stay available.
    c.add.visible = false;
    c.modify.visible = false;
    c.remove = {QStringLiteral("删除"), false, false};
    c.exportList = {QStringLiteral("导出(&O)"), true};
    c.back.caption = QStringLiteral("返回(&R)");
    return c;
}

} // namespace

TfrmCZLogGL::TfrmCZLogGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent, listConfig())
{
    setWindowTitle(QStringLiteral("操作日志"));
    setObjectName(QStringLiteral("TfrmCZLogGL"));

    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 0, 12, 0);
    auto *startLabel = new QLabel(QStringLiteral("开始日期:"), panel);
    m_fedtStart = new QDateEdit(panel);
    auto *endLabel = new QLabel(QStringLiteral("结束日期:"), panel);
    m_fedtEnd = new QDateEdit(panel);
    for (QDateEdit *d : {m_fedtStart, m_fedtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Wide enough for a full date text plus 48 pixels.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    }
    m_fedtStart->setObjectName(QStringLiteral("fedtStart"));
    m_fedtEnd->setObjectName(QStringLiteral("fedtEnd"));
    startLabel->setBuddy(m_fedtStart);
    endLabel->setBuddy(m_fedtEnd);
    m_fbtnQuery = new QPushButton(QStringLiteral("查询(&F)"), panel);
    m_fbtnQuery->setObjectName(QStringLiteral("fbtnQuery"));
    row->addWidget(startLabel);
    row->addWidget(m_fedtStart);
    row->addSpacing(8);
    row->addWidget(endLabel);
    row->addWidget(m_fedtEnd);
    row->addSpacing(8);
    row->addWidget(m_fbtnQuery);
    addToolWidget(panel);
    connect(m_fbtnQuery, &QPushButton::clicked, this, &TfrmCZLogGL::query);

    const QDate today = ctx.clock().today();
    m_fedtStart->setDate(today);
    // The end box starts one day after the start box, so the period covers the whole of today when
    // the query button is used.
    m_fedtEnd->setDate(today.addDays(1));

    model()->setColumns(reports::opLogColumns());
    // The opening statement has no filter, so the dates take effect only when "查询(&F)" is pressed.
    model()->setQuery(ctx.db(), reports::opLogQuery());
}

void TfrmCZLogGL::query()
{
    reports::OpLogFilter filter;
    filter.from = m_fedtStart->date();
    filter.to = m_fedtEnd->date();
    // The statement is replaced first and reload() then reads its rows; the order matters, since
    // reloading first would show the old period.
    model()->setQuery(context().db(), reports::opLogQuery(filter));
    reload();
}

void TfrmCZLogGL::onPrint()
{
    // The preview comes first, then the export of the same grid.
    printPreview();
    exportGrid();
}

void openOpLogWindow(AppContext &ctx, QWidget *parent)
{
    // The window lives on the stack; exec() blocks until it is closed.
    TfrmCZLogGL window(ctx, parent);
    window.exec();
}

} // namespace hy
