#pragma once

#include "core/app_context.h"
#include "reports/report_queries.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace hy {

class PeriodEnd;
class QueryGrid;

// The boxes a query window may offer beside its period.
enum class ReportBox {
    Card,
    Operator,
    Salesperson,
    CardType,
    Remark,
    GoodsName,
    GoodsCode,
    Payee,
    Handler,
    PayMode,
    BillNo,
    Brand,
    MoveKind,
    StockTakeNo,
};

// A read-only query window: its boxes and period, "统计", "导出" and
// "关闭", and the result grid with its footer of sums. The window's
// object name is the system's class name of that window ("Tfrmczxc" ...).
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    ReportWindow(AppContext &ctx, reports::Report report, QWidget *parent = nullptr);
    ~ReportWindow() override;

    reports::Report report() const { return m_report; }
    QueryGrid *grid() const { return m_grid; }
    QLineEdit *lineEdit(ReportBox box) const;
    QComboBox *comboBox(ReportBox box) const;
    PeriodEnd *start() const { return m_start.get(); }
    PeriodEnd *end() const { return m_end.get(); }
    QPushButton *queryButton() const { return m_fbtnQuery; }
    QPushButton *exportButton() const { return m_fbtnExport; }

    // What the boxes hold now.
    reports::ReportFilter filter() const;
    // The query button: runs the statement of the boxes.
    void runQuery();
    // The export button.
    void exportQuery();

private:
    void addBox(ReportBox box, const QString &label, QWidget *parent);
    void showQuery(const QueryTableModel::Query &query);

    AppContext &m_ctx;
    reports::Report m_report;
    QHash<ReportBox, QLineEdit *> m_edits;
    QHash<ReportBox, QComboBox *> m_combos;
    std::unique_ptr<PeriodEnd> m_start;
    std::unique_ptr<PeriodEnd> m_end;
    QueryGrid *m_grid;
    QPushButton *m_fbtnQuery;
    QPushButton *m_fbtnExport;
    QPushButton *m_fbtnClose;
    bool m_noticeWhenEmpty = false;
};

// Opens the query window of `report` modally over `parent`.
void openReportWindow(AppContext &ctx, reports::Report report, QWidget *parent);

} // namespace hy
