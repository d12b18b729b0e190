/*
 * Dialog that replaces the live data with a chosen backup. The constructor builds a password row
 * and a file row. confirm is reached by OK, or by Enter once the chain reaches the file field. It
 * sends both values to restoreDatabase and maps the Outcome's focus back onto the matching field.
 */
#include "restore_window.h"

#include "maintenance/backup_restore.h"
#include "widgets/button_row.h"
#include "widgets/enter_chain.h"
#include "widgets/file_picker.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfrmxt_dataBackupsys::Tfrmxt_dataBackupsys(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_dataBackupsys"));
    setWindowTitle(QStringLiteral("数据库恢复"));

    auto *group = new QGroupBox(QStringLiteral("请选择要恢复的数据库的名称"), this);
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("fedtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *picker = new FilePicker(group, FilePicker::Purpose::Read, QStringLiteral("Data File(*.dat);;all file(*)"));
    m_file = picker->field();
    auto *pwLabel = new QLabel(QStringLiteral("请输入登录密码："), group);
    pwLabel->setBuddy(m_password);
    auto *fileLabel = new QLabel(QStringLiteral("文件名："), group);
    fileLabel->setBuddy(m_file);
    auto *g = new QGridLayout(group);
    g->addWidget(pwLabel, 0, 0, Qt::AlignRight);
    g->addWidget(m_password, 0, 1);
    g->addWidget(fileLabel, 1, 0, Qt::AlignRight);
    g->addWidget(m_file, 1, 1);
    g->addWidget(picker->chooseButton(), 1, 2);

    auto *buttons = new ButtonRow(this, ButtonRow::Place::Centre, ButtonRow::FocusedEnter::Presses);
    QPushButton *ok = buttons->add(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOK"));
    buttons->addClose(this, QStringLiteral("取消(&C)"), QStringLiteral("fbtnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Tfrmxt_dataBackupsys::confirm);
    auto *chain = new EnterChain(this);
    // Enter moves from the password to the file name, and Enter in the file name confirms.
    chain->setFields({m_password, m_file});
    chain->setOnLast([this] { confirm(); });
}

Tfrmxt_dataBackupsys::~Tfrmxt_dataBackupsys() = default;

void Tfrmxt_dataBackupsys::confirm()
{
    maintenance::RestoreInput in;
    in.password = m_password->text();
    in.fileName = m_file->text();
    const Outcome out = maintenance::restoreDatabase(m_ctx, *m_prompter, in);
    // A refused password is cleared so the next try starts empty. The window stays open.
    if (!out && out.focus == maintenance::passwordField()) {
        m_password->clear();
        m_password->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A file-name refusal keeps the name as typed, so it can be corrected in place.
    if (!out && out.focus == maintenance::fileField()) {
        m_file->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Any other result closes the window. Success accepts; a failure, or a refusal naming neither
    // field, rejects.
    if (out)
        accept();
    else
        reject();
}

void Tfrmxt_dataBackupsys::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeOnShow(this, event, m_password);
}

void openRestoreWindow(AppContext &ctx, QWidget *parent)
{
    // Modal and owned by the stack, so the window lives only for the exec call.
    Tfrmxt_dataBackupsys window(ctx, parent);
    window.exec();
}

} // namespace hy
