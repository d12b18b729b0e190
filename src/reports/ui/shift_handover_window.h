#pragma once

#include "core/app_context.h"
#include "reports/shift_handover.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;

namespace hy {

class PeriodEnd;

// "交结班统计": the takings of one operator (or all) over a shift, with
// the handover receipt.
class Tf24 : public QDialog {
    Q_OBJECT
public:
    explicit Tf24(AppContext &ctx, QWidget *parent = nullptr);
    ~Tf24() override;

    QLineEdit *operatorField() const { return m_fedtOperator; }
    PeriodEnd *start() const { return m_start.get(); }
    PeriodEnd *end() const { return m_end.get(); }
    QPushButton *countButton() const { return m_fbtnCount; }
    QPushButton *printButton() const { return m_fbtnPrint; }
    // The read-only field that shows a figure, by its label ("发卡金额：" ...).
    QLineEdit *figureField(const QString &label) const { return m_figures.value(label); }
    const reports::ShiftFigures &figures() const { return m_shown; }

    // "统计(&A)": sums the shift of the boxes and shows it.
    void count();
    // "打印(&P)": prints the figures shown, with the operator and period
    // they were summed for.
    void print();

private:
    void showFigures();

    AppContext &m_ctx;
    QLineEdit *m_fedtOperator;
    std::unique_ptr<PeriodEnd> m_start;
    std::unique_ptr<PeriodEnd> m_end;
    QPushButton *m_fbtnCount;
    QPushButton *m_fbtnPrint;
    QPushButton *m_fbtnClose;
    QHash<QString, QLineEdit *> m_figures;
    reports::ShiftFigures m_shown;
};

void openShiftHandoverWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
