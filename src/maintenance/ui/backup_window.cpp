/*
 * Dialog that copies the live database to a ".dat" file. The constructor builds the file row and
 * buttons and fills the field with proposedBackupName. confirm is reached by the OK button or by
 * Enter in the file field. It hands the name to backupDatabase and turns the Outcome into staying
 * open, accepting or rejecting.
 */
#include "backup_window.h"

#include "core/db_error.h"
#include "maintenance/backup_restore.h"
#include "widgets/button_row.h"
#include "widgets/enter_chain.h"
#include "widgets/file_picker.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfrmxt_dataBackup::Tfrmxt_dataBackup(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_dataBackup"));
    setWindowTitle(QStringLiteral("数据库备份"));

    auto *group = new QGroupBox(QStringLiteral("请指定数据库文件保存的路径及名称"), this);
    auto *picker = new FilePicker(group, FilePicker::Purpose::Write, QStringLiteral("Data File(*.dat);;All File(*)"),
                                  QStringLiteral(".dat"));
    m_file = picker->field();
    auto *label = new QLabel(QStringLiteral("文件名："), group);
    label->setBuddy(m_file);
    auto *g = new QHBoxLayout(group);
    g->addWidget(label);
    g->addWidget(m_file, 1);
    g->addWidget(picker->chooseButton());

    auto *buttons = new ButtonRow(this, ButtonRow::Place::Centre, ButtonRow::FocusedEnter::Presses);
    m_ok = buttons->add(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOK"));
    buttons->addClose(this, QStringLiteral("取消(&C)"), QStringLiteral("fbtnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxt_dataBackup::confirm);
    auto *chain = new EnterChain(this);
    chain->setFields({m_file});
    // Enter in the only field runs the same confirm as the OK button.
    chain->setOnLast([this] { confirm(); });

    // If the proposal cannot be read, the error is shown and the field stays empty. The window
    // still opens, and the operator can type or choose a name.
    try {
        m_file->setText(maintenance::proposedBackupName(ctx));
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
}

Tfrmxt_dataBackup::~Tfrmxt_dataBackup() = default;

void Tfrmxt_dataBackup::confirm()
{
    maintenance::BackupInput in;
    in.fileName = m_file->text();
    const Outcome out = maintenance::backupDatabase(m_ctx, *m_prompter, in);
    // A refusal that names a field keeps the window open, with the caret in the file field. A
    // failure that names no field falls through to reject and closes the window.
    if (!out && !out.focus.isEmpty()) {
        m_file->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (out)
        accept();
    else
        reject();
}

void Tfrmxt_dataBackup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeOnShow(this, event, m_file);
}

void openBackupWindow(AppContext &ctx, QWidget *parent)
{
    // Runs modally on the stack, and the window is destroyed when exec returns.
    Tfrmxt_dataBackup window(ctx, parent);
    window.exec();
}

} // namespace hy
