#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hy {

// The login: choose an operator, type the password, sign in. Accepted
// only after a successful sign-in (ctx.operatorId is then set).
class TfrmYHDL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmYHDL(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmYHDL() override;

    // How the help file is opened; the desktop's default by default.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void attemptSignIn();
    void openHelp();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    std::function<bool(const QUrl &)> m_openUrl;

    QLabel *m_picture = nullptr;
    QLabel *m_welcome = nullptr;
    QComboBox *m_operators = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_help = nullptr;
};

// Shows the login modally; true when an operator signed in.
bool RunLogin(AppContext &ctx, QWidget *parent = nullptr);

} // namespace hy
