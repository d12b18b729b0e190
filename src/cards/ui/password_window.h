#pragma once

#include "cards/password_change.h"
#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hy {

class ContactlessCardPoller;

// "设置密码": a member's card password (the card typed, read with
// "读卡(&F)" for "IC4442", or polled for "M1卡"), or the signed-in
// operator's own password. Enter walks number, old password, new password,
// confirmation; Enter in the confirmation presses "确定(&O)".
class Tfrmxt_XGMM : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_XGMM(AppContext &ctx, PasswordMode mode, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_XGMM() override;

    PasswordMode mode() const { return m_mode; }
    QLineEdit *numberField() const { return m_number; }
    QLineEdit *oldField() const { return m_old; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *confirmField() const { return m_confirm; }
    QPushButton *readButton() const { return m_read; }
    QPushButton *okButton() const { return m_ok; }
    ContactlessCardPoller *poller() const { return m_poller; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void readCard();
    void cardPolled(const QString &number);
    void confirm();
    QLineEdit *field(const QString &name) const;

    AppContext &m_ctx;
    PasswordMode m_mode;
    WindowPrompter m_prompter{this};
    QLineEdit *m_number = nullptr;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    ContactlessCardPoller *m_poller = nullptr;
    bool m_focusedOnce = false;
};

// The main window's "修改密码" (card mode) and "员工密码" (operator mode).
void openCardPasswordWindow(AppContext &ctx, QWidget *parent);
void openOperatorPasswordWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
