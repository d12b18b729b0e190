#pragma once

#include "widgets/window_prompter.h"
#include <QDialog>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hy {

class AppContext;
class Prompter;

// "支出付费": one payment out of the till per use.
class Tfzcmoney : public QDialog {
    Q_OBJECT
public:
    // Modes the main window may pass; none changes what the window does.
    enum class Mode { Recharge };

    Tfzcmoney(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfzcmoney() override;

    // Opens the window modally; 1 after a recorded payment, 2 on "取消(&C)".
    static int run(AppContext &ctx, Mode mode, QWidget *parent);

    void save();

private:
    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_amount = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QLineEdit *m_payee = nullptr;
    QLineEdit *m_handler = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace hy
