/*
 * Builds a modal lock dialog with one password field. Pressing Enter there calls tryUnlock, which
 * checks the typed text against the signed-in operator's password and accepts only on a match.
 * Until then m_unlocked stays false, and reject, closeEvent and keyPressEvent turn away every
 * other way out. So RunScreenLock's exec returns only after the lock has been opened.
 */
#include "screen_lock.h"

#include "admin/sign_in.h"
#include "core/db_error.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace hy {

TfrmVipsdpm::TfrmVipsdpm(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);

    setObjectName(QStringLiteral("TfrmVipsdpm"));
    setWindowTitle(QStringLiteral("锁屏"));
    // A title bar without a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *hint = new QLabel(QStringLiteral("输入登录密码后按回车键解锁"), this);
    hint->setAlignment(Qt::AlignCenter);
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 1.4);
    hint->setFont(hintFont);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    QFont big = m_password->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    m_password->setFont(big);
    m_password->setMinimumWidth(360);
    hint->setBuddy(m_password);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 32);
    layout->setSpacing(18);
    layout->addWidget(hint);
    layout->addWidget(m_password);
    // With a fixed size the dialog takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_password, &QLineEdit::returnPressed, this, &TfrmVipsdpm::tryUnlock);
}

TfrmVipsdpm::~TfrmVipsdpm() = default;

void TfrmVipsdpm::tryUnlock()
{
    // Stays false when the check throws, so a database error shows its text and leaves the lock in
    // place. A wrong password returns without any message.
    bool same = false;
    try {
        same = checkOperatorPassword(m_ctx.db(), m_ctx.operatorId, m_password->text());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    if (!same)
        return;
    // Set before accept, so reject and closeEvent, which refuse while it is false, no longer hold
    // the dialog.
    m_unlocked = true;
    accept();
}

void TfrmVipsdpm::reject()
{
    // Escape and every other cancel are ignored while locked.
    if (m_unlocked)
        QDialog::reject();
}

void TfrmVipsdpm::closeEvent(QCloseEvent *event)
{
    if (m_unlocked)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TfrmVipsdpm::keyPressEvent(QKeyEvent *event)
{
    // Enter belongs to the password field alone; nothing else ends the lock.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmVipsdpm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show caused by the program resizes, recentres and refocuses the field. A show from
    // the window system, such as a restore, does not.
    if (!event->spontaneous()) {
        adjustSize();
        centreOnScreen(this);
        m_password->setFocus(Qt::OtherFocusReason);
    }
}

void RunScreenLock(AppContext &ctx, QWidget *parent)
{
    TfrmVipsdpm lock(ctx, parent);
    lock.exec();
}

} // namespace hy
