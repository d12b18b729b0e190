#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace hy {

// "数据库备份": a consistent copy of the live database to a new ".dat" file.
class Tfrmxt_dataBackup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_dataBackup(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_dataBackup() override;

    QLineEdit *fileField() const { return m_file; }
    // "确定(&O)".
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_file = nullptr;
    QPushButton *m_ok = nullptr;
};

// The main window's "数据备份".
void openBackupWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
