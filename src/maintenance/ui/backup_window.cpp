#include "backup_window.h"

#include "core/db_error.h"
#include "maintenance/backup_restore.h"
#include "maintenance_dialog_parts.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QFileDialog>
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
    m_file = new QLineEdit(group);
    m_file->setObjectName(QStringLiteral("fedtFile"));
    m_file->setMinimumWidth(360);
    auto *choose = new QPushButton(QStringLiteral("选择"), group);
    choose->setObjectName(QStringLiteral("fbtnChoose"));
    auto *label = new QLabel(QStringLiteral("文件名："), group);
    label->setBuddy(m_file);
    auto *g = new QHBoxLayout(group);
    g->addWidget(label);
    g->addWidget(m_file, 1);
    g->addWidget(choose);

    QPushButton *ok = nullptr;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow(this, &ok));
    m_ok = ok;
    connect(choose, &QPushButton::clicked, this, &Tfrmxt_dataBackup::choose);
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxt_dataBackup::confirm);
    auto *chain = new EnterChain(this);
    chain->setFields({m_file});
    chain->setOnLast([this] { confirm(); });

    try {
        m_file->setText(maintenance::proposedBackupName(ctx));
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
}

Tfrmxt_dataBackup::~Tfrmxt_dataBackup() = default;

void Tfrmxt_dataBackup::choose()
{
    const QString name = QFileDialog::getSaveFileName(this, windowTitle(), m_file->text(),
                                                      QStringLiteral("Data File(*.dat);;All File(*)"));
    if (name.isEmpty())
        return;
    // The default extension.
    m_file->setText(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".dat") : name);
}

void Tfrmxt_dataBackup::confirm()
{
    maintenance::BackupInput in;
    in.fileName = m_file->text();
    const Outcome out = maintenance::backupDatabase(m_ctx, *m_prompter, in);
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
    if (!event->spontaneous()) {
        adjustSize();
        centreOnScreen(this);
        m_file->setFocus(Qt::OtherFocusReason);
    }
}

void openBackupWindow(AppContext &ctx, QWidget *parent)
{
    Tfrmxt_dataBackup window(ctx, parent);
    window.exec();
}

} // namespace hy
