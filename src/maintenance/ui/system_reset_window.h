#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QProgressBar;

namespace hy {

// "系统还原": empties the business data after the superuser's password and
// two questions, the progress bar following the deletions.
class Tfrmxt_InitData : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_InitData(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_InitData() override;

    QLineEdit *passwordField() const { return m_password; }
    QProgressBar *progressBar() const { return m_progress; }
    // The values the bar took during the last reset.
    const QList<int> &progressSeen() const { return m_seen; }
    // "确定(&O)".
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_password = nullptr;
    QProgressBar *m_progress = nullptr;
    QList<int> m_seen;
};

// The main window's "系统还原".
void openSystemReset(AppContext &ctx, QWidget *parent);

} // namespace hy
