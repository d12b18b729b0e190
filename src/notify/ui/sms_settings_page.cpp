/*
 * Builds the SMS settings tab. At the top is an account box with balance query, password change
 * and account change buttons, beside a reply view. Below are three template groups whose three
 * text pieces wrap the member name and card number. Buttons are kept in m_buttons and found again
 * by caption, which is how the constructor wires them to their handlers. reload() fills the fields
 * and previews from the stored settings, and the handlers pass the field texts on to the settings
 * functions.
 */
#include "sms_settings_page.h"

#include "sms_reply_view.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

SmsSettingsPage::SmsSettingsPage(AppContext &ctx, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_prompter(prompter)
{
    setObjectName(QStringLiteral("SmsSettingsPage"));
    // Every button is made here so button() can find it. Auto-default is off so a focused button
    // does not become the default that Enter presses in a dialog.
    const auto makeButton = [this](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        m_buttons << b;
        return b;
    };
    // Puts a right-aligned caption in column and the field in column + 1, with the caption as the
    // field's buddy.
    const auto labelled = [this](QGridLayout *grid, int row, int column, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(field, row, column + 1);
    };

    // Account.
    auto *account = new QGroupBox(this);
    auto *accountGrid = new QGridLayout(account);
    m_account = new QLineEdit(account);
    // The same name changeAccount compares against an Outcome's focus.
    m_account->setObjectName(smsfield::account());
    m_password = new QLineEdit(account);
    m_password->setObjectName(QStringLiteral("fedtSmsPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_newPassword = new QLineEdit(account);
    m_newPassword->setObjectName(QStringLiteral("fedtSmsNewPassword"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    labelled(accountGrid, 0, 0, QStringLiteral("短信帐号："), m_account);
    labelled(accountGrid, 1, 0, QStringLiteral("密码："), m_password);
    labelled(accountGrid, 2, 0, QStringLiteral("新 密 码："), m_newPassword);
    auto *accountButtons = new QHBoxLayout;
    for (const QString &caption :
         {QStringLiteral("查询余额(&F)"), QStringLiteral("修改密码(&M)"), QStringLiteral("修改帐号(&A)")})
        accountButtons->addWidget(makeButton(caption));
    // The three account buttons share row 3 across both grid columns.
    accountGrid->addLayout(accountButtons, 3, 0, 1, 2);
    m_reply = new SmsReplyView(this);
    m_reply->setObjectName(QStringLiteral("replyView"));
    auto *top = new QHBoxLayout;
    top->addWidget(account, 3);
    // The account box and reply view share the width 3:2.
    top->addWidget(m_reply, 2);
    auto *note = new QLabel(
        QStringLiteral(
            "消费时，发卡时，充值时，可直接发送短信，无需任何外接设备，只要使用软件的电脑上网就可以即时送短信"),
        this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #1f4e9c;"));

    // Templates.
    const QString groupTitles[] = {QStringLiteral("发卡短信"), QStringLiteral("充值短信"), QStringLiteral("消费短信")};
    const QString sendTitles[] = {QStringLiteral("发卡时直接短信通知"), QStringLiteral("充值时直接短信通知"),
                                  QStringLiteral("消费时直接短信通知")};
    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(note);
    // m_groups has three entries, matching the three titles in each array above. Group i is also
    // template i when reloading and saving.
    for (size_t i = 0; i < m_groups.size(); ++i) {
        Group &g = m_groups[i];
        auto *box = new QGroupBox(groupTitles[i], this);
        auto *grid = new QGridLayout(box);
        g.send = new QCheckBox(sendTitles[i], box);
        grid->addWidget(g.send, 0, 0, 1, 7);
        grid->addWidget(new QLabel(QStringLiteral("格式为："), box), 1, 0);
        // 格式为： [set1] +会员姓名 + [set2] +卡号+ [set3]
        const int pieceColumns[] = {1, 4, 6};
        for (size_t p = 0; p < 3; ++p) {
            g.pieces[p] = new QLineEdit(box);
            // Names run from fedtSet1_1 to fedtSet3_3: group number first, then piece number.
            g.pieces[p]->setObjectName(QStringLiteral("fedtSet%1_%2").arg(i + 1).arg(p + 1));
            g.pieces[p]->setAccessibleName(groupTitles[i] + QStringLiteral(" set%1").arg(p + 1));
            grid->addWidget(g.pieces[p], 1, pieceColumns[p]);
        }
        grid->addWidget(new QLabel(QStringLiteral("+会员姓名"), box), 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("+"), box), 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("+卡号+"), box), 1, 5);
        g.preview = new QLineEdit(box);
        g.preview->setObjectName(QStringLiteral("fedtPreview%1").arg(i + 1));
        // The preview is filled only by reload() from the stored template, not while the pieces
        // are edited.
        g.preview->setReadOnly(true);
        auto *previewLabel = new QLabel(QStringLiteral("短信样式："), box);
        previewLabel->setBuddy(g.preview);
        grid->addWidget(previewLabel, 2, 0);
        grid->addWidget(g.preview, 2, 1, 1, 6);
        root->addWidget(box);
    }
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(makeButton(QStringLiteral("修改信息")));
    root->addLayout(saveRow);
    root->addStretch();

    connect(button(QStringLiteral("查询余额(&F)")), &QPushButton::clicked, this, &SmsSettingsPage::queryBalance);
    connect(button(QStringLiteral("修改密码(&M)")), &QPushButton::clicked, this, &SmsSettingsPage::changePassword);
    connect(button(QStringLiteral("修改帐号(&A)")), &QPushButton::clicked, this, &SmsSettingsPage::changeAccount);
    connect(button(QStringLiteral("修改信息")), &QPushButton::clicked, this, &SmsSettingsPage::saveTemplates);
}

QPushButton *SmsSettingsPage::button(const QString &caption) const
{
    // Matches the full caption, mnemonic included, such as "查询余额(&F)". An unknown caption gives
    // nullptr, so the connects above depend on these strings matching makeButton's.
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void SmsSettingsPage::reload()
{
    SmsSettingsForm form;
    // On a DbError the message is shown and every field keeps its previous text. The new-password
    // field is never filled here.
    try {
        form = loadSmsSettings(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter.error(e.text());
        return;
    }
    m_account->setText(form.account.account);
    m_password->setText(form.account.password);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const SmsTemplate &t = form.templates[i];
        m_groups[i].send->setChecked(t.send);
        m_groups[i].pieces[0]->setText(t.set1);
        m_groups[i].pieces[1]->setText(t.set2);
        m_groups[i].pieces[2]->setText(t.set3);
        m_groups[i].preview->setText(t.preview());
    }
}

void SmsSettingsPage::queryBalance()
{
    // A call that arrives while a balance query is still running returns at once. The flag clears
    // once the reply is shown.
    if (m_busy)
        return;
    m_busy = true;
    m_reply->showReply(querySmsBalance(m_ctx, SmsAccount{m_account->text(), m_password->text()}));
    m_busy = false;
}

void SmsSettingsPage::changeAccount()
{
    const Outcome out = changeSmsAccount(m_ctx, m_prompter, SmsAccount{m_account->text(), m_password->text()});
    // Focus returns to the account field only when the change was refused and the outcome names
    // that field.
    if (!out.ok && out.focus == smsfield::account())
        m_account->setFocus();
}

void SmsSettingsPage::changePassword()
{
    // Passes the three texts as typed. Nothing here clears the new-password field.
    changeSmsLibraryPassword(m_ctx, m_account->text(), m_password->text(), m_newPassword->text());
}

void SmsSettingsPage::saveTemplates()
{
    std::array<SmsTemplate, 3> templates;
    // Each template takes the id at the same position in smstemplate::all(). Previews are neither
    // read nor refreshed here.
    const auto ids = smstemplate::all();
    for (size_t i = 0; i < m_groups.size(); ++i) {
        templates[i].pid = ids[i];
        templates[i].send = m_groups[i].send->isChecked();
        templates[i].set1 = m_groups[i].pieces[0]->text();
        templates[i].set2 = m_groups[i].pieces[1]->text();
        templates[i].set3 = m_groups[i].pieces[2]->text();
    }
    saveSmsTemplates(m_ctx, m_prompter, templates);
}

} // namespace hy
