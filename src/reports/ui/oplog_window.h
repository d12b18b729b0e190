#pragma once

#include "widgets/list_window_base.h"

class QDateEdit;
class QPushButton;

namespace hy {

// The operation log list: every OpLog entry with its operator and module,
// newest first, narrowed to a period by "查询(&F)"; read-only.
class TfrmCZLogGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit TfrmCZLogGL(AppContext &ctx, QWidget *parent = nullptr);

    QDateEdit *startDate() const { return m_fedtStart; }
    QDateEdit *endDate() const { return m_fedtEnd; }
    QPushButton *queryButton() const { return m_fbtnQuery; }

    // "查询(&F)": the entries between the two dates' midnights.
    void query();

protected:
    void onPrint() override;

private:
    QDateEdit *m_fedtStart;
    QDateEdit *m_fedtEnd;
    QPushButton *m_fbtnQuery;
};

// Opens the operation log list modally over `parent`.
void openOpLogWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
