#pragma once

#include "notify/sms_settings.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace hy {

class AppContext;
class Prompter;
class SmsReplyView;

// The "短信设置" tab: the gateway account with its balance query, the SMS
// library's password change, and the three message templates. The account
// password is shown as "*" only.
class SmsSettingsPage : public QWidget {
    Q_OBJECT
public:
    SmsSettingsPage(AppContext &ctx, Prompter &prompter, QWidget *parent = nullptr);

    // Reads the tab afresh.
    void reload();

    QPushButton *button(const QString &caption) const;
    QLineEdit *accountField() const { return m_account; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *newPasswordField() const { return m_newPassword; }
    SmsReplyView *replyView() const { return m_reply; }
    // Template group `i` (smstemplate::all() order).
    QCheckBox *sendBox(int i) const { return m_groups[size_t(i)].send; }
    QLineEdit *pieceField(int i, int piece) const { return m_groups[size_t(i)].pieces[size_t(piece)]; }
    QLineEdit *previewField(int i) const { return m_groups[size_t(i)].preview; }

private:
    struct Group {
        QCheckBox *send = nullptr;
        std::array<QLineEdit *, 3> pieces{};
        QLineEdit *preview = nullptr;
    };

    void queryBalance();
    void changeAccount();
    void changePassword();
    void saveTemplates();

    AppContext &m_ctx;
    Prompter &m_prompter;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_newPassword = nullptr;
    SmsReplyView *m_reply = nullptr;
    std::array<Group, 3> m_groups{};
    QList<QPushButton *> m_buttons;
    bool m_busy = false;
};

} // namespace hy
