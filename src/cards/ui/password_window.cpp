/*
 * Builds and runs "设置密码" in card or operator mode. The constructor lays out the four fields,
 * chains Enter through them to "确定(&O)", and starts a contactless poller whose reads, like those
 * of "读卡(&F)", fill the number and move on to the old password. confirm() gathers the fields for
 * changePassword, closes on success, and otherwise focuses the field named by the outcome. done()
 * stops the poller on every way out of the dialog.
 */
#include "password_window.h"

#include "cards/card_number.h"
#include "cards/card_texts.h"
#include "cards/contactless_card_poller.h"
#include "devices/card_reader.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfrmxt_XGMM::Tfrmxt_XGMM(AppContext &ctx, PasswordMode mode, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_mode(mode)
{
    // Every message of the window goes through m_prompter, which gets the prompter passed in here.
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_XGMM"));
    setWindowTitle(QStringLiteral("设置密码"));
    const bool card = mode == PasswordMode::CardPassword;

    const auto edit = [this](const QString &name, bool secret) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_number = edit(passwordfield::number(), false);
    m_number->setMaxLength(30);
    m_old = edit(passwordfield::oldPassword(), true);
    m_new = edit(passwordfield::newPassword(), true);
    m_confirm = edit(passwordfield::confirmation(), true);
    m_read = new QPushButton(QStringLiteral("读卡(&F)"), this);
    m_read->setObjectName(QStringLiteral("fbtnRead"));
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("fbtnCancel"));
    // Read and cancel are taken out of autoDefault, so Enter while one of them has the focus does
    // not press it.
    for (QPushButton *b : {m_read, m_cancel})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout;
    const auto row = [&](int r, const QString &caption, QLineEdit *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, r, 0, Qt::AlignRight);
        grid->addWidget(field, r, 1);
    };
    row(0, card ? QStringLiteral("会员卡卡号:") : QStringLiteral("操作员工号:"), m_number);
    row(1, card ? QStringLiteral("原密码或身份证：") : QStringLiteral("输入旧密码:"), m_old);
    row(2, QStringLiteral("输入新密码:"), m_new);
    row(3, QStringLiteral("确认新密码:"), m_confirm);
    grid->addWidget(m_read, 0, 2);
    grid->setColumnMinimumWidth(1, 220);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addSpacing(8);
    root->addLayout(buttons);

    if (card) {
        // In card mode "读卡(&F)" shows only for the IC4442 kind.
        m_read->setVisible(m_ctx.cardKind == cardtext::kindIc4442());
    } else {
        // In operator mode the number is the signed-in operator's and cannot be edited or focused,
        // so entry starts at the old password.
        m_number->setText(m_ctx.operatorId);
        m_number->setReadOnly(true);
        m_number->setFocusPolicy(Qt::NoFocus);
        m_read->hide();
    }
    // Enter moves through the fields; in the confirmation it presses "确定(&O)".
    auto *chain = new EnterChain(this);
    chain->setFields({m_number, m_old, m_new, m_confirm});
    chain->setOnLast([this] { m_ok->click(); });

    connect(m_read, &QPushButton::clicked, this, &Tfrmxt_XGMM::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxt_XGMM::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The poller gets the context's card kind in card mode and an empty kind in operator mode. It
    // starts here in the constructor, not on show, and only done() stops it.
    m_poller = new ContactlessCardPoller(m_ctx.reader(), card ? m_ctx.cardKind : QString(), this);
    connect(m_poller, &ContactlessCardPoller::cardNumberRead, this, &Tfrmxt_XGMM::cardPolled);
    m_poller->start();
}

Tfrmxt_XGMM::~Tfrmxt_XGMM() = default;

void Tfrmxt_XGMM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag limits the focus move to the first show, so showing the window again keeps the
    // focus where it was.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        (m_mode == PasswordMode::CardPassword ? m_number : m_old)->setFocus();
    }
}

void Tfrmxt_XGMM::done(int result)
{
    // accept(), reject(), Escape and closing the window all end in done(), so the poller stops
    // before exec() returns.
    m_poller->stop();
    QDialog::done(result);
}

void Tfrmxt_XGMM::readCard()
{
    const CardReadResult read = readCardNumber(m_ctx.reader(), *m_prompter, CardKeyMessages::passwordChange());
    // A stopped read leaves the number and the focus as they were.
    if (read.stopped())
        return;
    // A read that is neither stopped nor successful keeps the typed number, and the focus still
    // moves to the old password.
    if (read.isRead())
        m_number->setText(read.number);
    m_old->setFocus();
}

void Tfrmxt_XGMM::cardPolled(const QString &number)
{
    m_number->setText(number);
    m_old->setFocus();
}

// Maps an object name from an Outcome back to its field; the names match because the constructor
// set them from passwordfield. An unknown name gives nullptr.
QLineEdit *Tfrmxt_XGMM::field(const QString &name) const
{
    for (QLineEdit *e : {m_number, m_old, m_new, m_confirm})
        if (e->objectName() == name)
            return e;
    return nullptr;
}

void Tfrmxt_XGMM::confirm()
{
    PasswordChangeInput in;
    in.mode = m_mode;
    in.number = m_number->text();
    in.oldPassword = m_old->text();
    in.newPassword = m_new->text();
    in.confirmation = m_confirm->text();
    // The checks and the messages are left to changePassword; the window only closes or moves the
    // focus according to the result.
    const Outcome out = changePassword(m_ctx, *m_prompter, in);
    if (out.ok) {
        accept();
        return;
    }
    // When out.focus names no field, the focus stays where it is.
    if (QLineEdit *f = field(out.focus)) {
        f->setFocus();
        // Selecting the text means the next keystrokes replace the rejected entry.
        f->selectAll();
    }
}

void openCardPasswordWindow(AppContext &ctx, QWidget *parent)
{
    // The dialog lives on the stack; exec() blocks until done(), and the children go with it when
    // it is destroyed.
    Tfrmxt_XGMM window(ctx, PasswordMode::CardPassword, parent);
    window.exec();
}

void openOperatorPasswordWindow(AppContext &ctx, QWidget *parent)
{
    Tfrmxt_XGMM window(ctx, PasswordMode::OperatorPassword, parent);
    window.exec();
}

} // namespace hy
