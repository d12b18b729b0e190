/*
 * Runs the add/modify operator dialog. The constructor builds six edits, puts the passed userId in
 * the account field (read-only in Modify) and calls load, which fills name, phone and address from
 * operators::load; both password fields always start empty. save gathers all six texts into an
 * OperatorForm and passes it to operators::save. It then either accepts, or moves the focus to the
 * field the refusal names, found through field(). run wraps construction and exec for callers that
 * only need to know whether the dialog was accepted.
 */
#include "operator_dialog.h"

#include "core/db_error.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfrmxt_AddCZY::Tfrmxt_AddCZY(AppContext &ctx, OperatorMode mode, const QString &userId, QWidget *parent,
                             Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_mode(mode)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_AddCZY"));
    setWindowTitle(mode == OperatorMode::Add ? QStringLiteral("新增系统帐号") : QStringLiteral("修改系统帐号"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(220);
        return e;
    };
    m_userId = edit("fedtUserID");
    // The limit also applies to the setText below, which cuts a longer id: with a limit of 4,
    // "12345" becomes "1234".
    m_userId->setMaxLength(operators::kMaxIdLength);
    m_name = edit("fedtUserName");
    m_password = edit("fedtPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = edit("fedtConfirmation");
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_tel = edit("fedtTel");
    m_addr = edit("fedtAddr");

    auto *form = new QFormLayout;
    auto addRow = [&](const QString &caption, QLineEdit *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("登录帐号:"), m_userId);
    addRow(QStringLiteral("帐号姓名:"), m_name);
    addRow(QStringLiteral("登录密码:"), m_password);
    addRow(QStringLiteral("确认密码:"), m_confirmation);
    addRow(QStringLiteral("联系电话:"), m_tel);
    addRow(QStringLiteral("联系地址:"), m_addr);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("fbtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (mode == OperatorMode::Modify) {
        auto *hint = new QLabel(QStringLiteral("密码不修改时两个密码框留空"), this);
        hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
        layout->addWidget(hint);
    }
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &Tfrmxt_AddCZY::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *chain = new EnterChain(this);
    chain->setFields({m_userId, m_name, m_password, m_confirmation, m_tel, m_addr});

    // The id must be in the field before load, because load reads it back from m_userId.
    m_userId->setText(userId);
    m_userId->setReadOnly(mode == OperatorMode::Modify);
    load();
}

Tfrmxt_AddCZY::~Tfrmxt_AddCZY() = default;

bool Tfrmxt_AddCZY::run(AppContext &ctx, OperatorMode mode, const QString &userId, QWidget *parent)
{
    Tfrmxt_AddCZY dialog(ctx, mode, userId, parent);
    // True only after accept, which only a successful save triggers; Cancel, closing and Escape
    // give false.
    return dialog.exec() == QDialog::Accepted;
}

void Tfrmxt_AddCZY::load()
{
    bool found = false;
    OperatorForm form;
    try {
        // On a database error the message is shown and the fields stay as the constructor set
        // them.
        form = operators::load(m_ctx.db(), m_userId->text(), &found);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    // In Add mode, an id with no row is cleared so the field starts empty. In Modify mode, an
    // unknown id stays, with the other fields empty. An id that is found fills the fields in
    // either mode.
    if (!found) {
        if (m_mode == OperatorMode::Add)
            m_userId->clear();
        return;
    }
    m_name->setText(form.name);
    m_tel->setText(form.tel);
    m_addr->setText(form.addr);
    // This runs from the constructor, so the message appears before the dialog does. With OK
    // disabled, only Cancel can close it.
    if (m_userId->text() == AppContext::superuserId()) {
        m_prompter->info(QStringLiteral("超级用户不能修改自己信息"));
        m_ok->setEnabled(false);
    }
}

QLineEdit *Tfrmxt_AddCZY::field(const QString &name) const
{
    // Only these four names map to edits; tel, addr and any other name give nullptr.
    if (name == OperatorForm::userIdField())
        return m_userId;
    if (name == OperatorForm::nameField())
        return m_name;
    if (name == OperatorForm::passwordField())
        return m_password;
    if (name == OperatorForm::confirmationField())
        return m_confirmation;
    return nullptr;
}

void Tfrmxt_AddCZY::save()
{
    OperatorForm form;
    form.userId = m_userId->text();
    form.name = m_name->text();
    form.password = m_password->text();
    form.confirmation = m_confirmation->text();
    form.tel = m_tel->text();
    form.addr = m_addr->text();
    const Outcome out = operators::save(m_ctx, *m_prompter, m_mode, form);
    if (out) {
        accept();
        return;
    }
    // A refusal naming no mapped field leaves the focus where it was.
    if (QLineEdit *f = field(out.focus))
        f->setFocus(Qt::OtherFocusReason);
}

void Tfrmxt_AddCZY::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Add starts at the account field; Modify starts at the name, since the account is read-only
    // there.
    if (!event->spontaneous()) {
        centreOnScreen(this);
        (m_mode == OperatorMode::Add ? m_userId : m_name)->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace hy
