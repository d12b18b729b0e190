#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace hy {

// Asks for the access code before protected settings open. The code is
// typed into the account field; the password field is not examined.
class Tfrmusercheck : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmusercheck(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmusercheck() override;

    QString accountText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
};

struct AccessCodeResult {
    bool ok = false;
    QString account; // empty when not ok
};

// Shows the prompt modally.
AccessCodeResult AskAccessCode(AppContext &ctx, QWidget *parent = nullptr);

} // namespace hy
