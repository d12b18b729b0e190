/*
 * Dialog for the system reset: a warning, the superuser password and a progress bar scaled to
 * kResetProgressMax. confirm passes the password and a progress callback to resetSystem. The
 * callback records each value in m_seen, moves the bar and repaints it at once. Success closes the
 * window; every failure leaves it open.
 */
#include "system_reset_window.h"

#include "maintenance/system_reset.h"
#include "widgets/button_row.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfrmxt_InitData::Tfrmxt_InitData(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_InitData"));
    setWindowTitle(QStringLiteral("系统还原"));

    auto *notice = new QGroupBox(QStringLiteral("重要说明"), this);
    auto *noticeText = new QLabel(QStringLiteral("系统还原后,所有数据将被删除,系统将会重置到初始化状态。"), notice);
    noticeText->setWordWrap(true);
    noticeText->setStyleSheet(QStringLiteral("color: #b00000;"));
    (new QVBoxLayout(notice))->addWidget(noticeText);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("fedtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *pwLabel = new QLabel(QStringLiteral("请输入登录密码："), this);
    pwLabel->setBuddy(m_password);
    auto *pwRow = new QHBoxLayout;
    pwRow->addWidget(pwLabel);
    pwRow->addWidget(m_password, 1);

    auto *steps = new QGroupBox(QStringLiteral("处理进程"), this);
    m_progress = new QProgressBar(steps);
    m_progress->setObjectName(QStringLiteral("progress"));
    // The range matches resetSystem's steps, so its last report, 150, fills the bar.
    m_progress->setRange(0, maintenance::kResetProgressMax);
    m_progress->setValue(0);
    (new QVBoxLayout(steps))->addWidget(m_progress);

    auto *buttons = new ButtonRow(this, ButtonRow::Place::Centre, ButtonRow::FocusedEnter::Presses);
    QPushButton *ok = buttons->add(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOK"));
    buttons->addClose(this, QStringLiteral("取消(&C)"), QStringLiteral("fbtnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addLayout(pwRow);
    layout->addWidget(steps);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    connect(ok, &QPushButton::clicked, this, &Tfrmxt_InitData::confirm);
    auto *chain = new EnterChain(this);
    chain->setFields({m_password});
    chain->setOnLast([this] { confirm(); });
}

Tfrmxt_InitData::~Tfrmxt_InitData() = default;

void Tfrmxt_InitData::confirm()
{
    // m_seen holds only the values of this attempt. A refusal that comes before the deletions
    // start leaves it empty.
    m_seen.clear();
    maintenance::ResetInput in;
    in.password = m_password->text();
    // The callback runs inside resetSystem on this thread, so it can touch the widgets directly.
    in.progress = [this](int value) {
        m_seen << value;
        m_progress->setValue(value);
        // The bar is seen to move while the deletions run.
        m_progress->repaint();
    };
    const Outcome out = maintenance::resetSystem(m_ctx, *m_prompter, in);
    if (out) {
        accept();
        return;
    }
    // Only a password refusal changes the form: the field is cleared and focused. Other failures,
    // such as declined questions, a held lock or a failed run, leave the window as it is. The bar
    // keeps its last value until a later run reports 0.
    if (out.focus == maintenance::resetPasswordField()) {
        m_password->clear();
        m_password->setFocus(Qt::OtherFocusReason);
    }
}

void Tfrmxt_InitData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeOnShow(this, event, m_password);
}

void openSystemReset(AppContext &ctx, QWidget *parent)
{
    Tfrmxt_InitData window(ctx, parent);
    // Modal and on the stack, like the other maintenance windows.
    window.exec();
}

} // namespace hy
