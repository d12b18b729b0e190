/*
 * Shows a fixed-size modal prompt whose account field takes the access code. Confirming passes
 * that text to checkAccessCode: on success the dialog is accepted and AskAccessCode returns ok
 * together with the text; otherwise the dialog stays open and the focus goes back to the account
 * field. Each show started by the program resizes, centres and focuses the dialog again.
 */
#include "access_code_dialog.h"

#include "admin/sign_in.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfrmusercheck::Tfrmusercheck(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);

    setObjectName(QStringLiteral("Tfrmusercheck"));
    setWindowTitle(QStringLiteral("密码验证"));
    // Title bar only: no system menu, no minimise, maximise or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("account"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *accountLabel = new QLabel(QStringLiteral("登陆帐号:"), this);
    accountLabel->setBuddy(m_account);
    auto *passwordLabel = new QLabel(QStringLiteral("登陆密码:"), this);
    passwordLabel->setBuddy(m_password);

    auto *group = new QGroupBox(this);
    auto *form = new QFormLayout(group);
    form->addRow(accountLabel, m_account);
    form->addRow(passwordLabel, m_password);
    m_account->setMinimumWidth(180);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setAutoDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its layout's size hint and stops it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves on to the password, then to "确定(&O)" without pressing it.
    auto *chain = new EnterChain(this);
    chain->setFields({m_account, m_password});
    chain->setOnLast([this] { m_ok->setFocus(Qt::TabFocusReason); });
    connect(m_ok, &QPushButton::clicked, this, &Tfrmusercheck::confirm);

    // The tab order follows the Enter chain: account, password, then "确定(&O)".
    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_ok);
}

Tfrmusercheck::~Tfrmusercheck() = default;

QString Tfrmusercheck::accountText() const
{
    return m_account->text();
}

void Tfrmusercheck::confirm()
{
    if (checkAccessCode(m_ctx, *m_prompter, m_account->text())) {
        accept();
        return;
    }
    // The typed text is kept after a refusal, so the operator can correct it.
    m_account->setFocus(Qt::OtherFocusReason);
}

void Tfrmusercheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, so only shows started by the program re-centre the dialog and reset the focus.
    if (!event->spontaneous()) {
        adjustSize();
        centreOnScreen(this);
        m_account->setFocus(Qt::OtherFocusReason);
    }
}

AccessCodeResult AskAccessCode(AppContext &ctx, QWidget *parent)
{
    Tfrmusercheck dialog(ctx, parent);
    // Any result other than Accepted gives the default result: ok false and an empty account.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The account is read while the dialog, which lives on the stack, still exists.
    return {true, dialog.accountText()};
}

} // namespace hy
