#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace hy {

// "数据恢复": replaces the live data by a backup, after the operator's own
// password and a question.
class Tfrmxt_dataBackupsys : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_dataBackupsys(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_dataBackupsys() override;

    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *fileField() const { return m_file; }
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_password = nullptr;
    QLineEdit *m_file = nullptr;
};

// The main window's "数据恢复".
void openRestoreWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
