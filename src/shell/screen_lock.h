#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace hy {

// The screen lock: stays until the signed-in operator's own password is
// typed and Enter pressed. Every other way of closing it is ignored.
class TfrmVipsdpm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVipsdpm(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmVipsdpm() override;

    bool unlocked() const { return m_unlocked; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void tryUnlock();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_password = nullptr;
    bool m_unlocked = false;
};

// Shows the lock modally; returns once it has been unlocked.
void RunScreenLock(AppContext &ctx, QWidget *parent = nullptr);

} // namespace hy
