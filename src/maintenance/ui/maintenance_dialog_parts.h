/*
 * Builds a centred OK and cancel row for a maintenance dialog. The caller gets the OK button
 * through ok and must connect it; cancel already rejects the dialog.
 */
#pragma once

#include "core/prompter.h"
#include "widgets/message_box_prompter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <memory>

namespace hy {

// "确定(&O)" and "取消(&C)" (which closes without change), centred.
inline QHBoxLayout *buttonRow(QDialog *dialog, QPushButton **ok)
{
    *ok = new QPushButton(QStringLiteral("确定(&O)"), dialog);
    (*ok)->setObjectName(QStringLiteral("fbtnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancel->setObjectName(QStringLiteral("fbtnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    // Stretches on both sides keep the two buttons centred.
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

} // namespace hy
