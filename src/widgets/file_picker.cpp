/*
 * Creates the path field and the choose button under the parent widget. The field is filled from
 * an open or a save dialog, depending on the purpose given at construction.
 */
#include "file_picker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace hy {

FilePicker::FilePicker(QWidget *parent, Purpose purpose, QString filter, QString defaultSuffix)
    : QObject(parent), m_purpose(purpose), m_filter(std::move(filter)), m_defaultSuffix(std::move(defaultSuffix))
{
    m_field = new QLineEdit(parent);
    m_field->setObjectName(QStringLiteral("fedtFile"));
    m_field->setMinimumWidth(360);
    m_choose = new QPushButton(QStringLiteral("选择"), parent);
    m_choose->setObjectName(QStringLiteral("fbtnChoose"));
    connect(m_choose, &QPushButton::clicked, this, &FilePicker::choose);
}

QString FilePicker::fileName() const
{
    return m_field->text();
}

void FilePicker::choose()
{
    QWidget *window = m_field->window();
    if (m_purpose == Purpose::Read) {
        const QString name = QFileDialog::getOpenFileName(window, window->windowTitle(), m_field->text(), m_filter);
        // A cancelled dialog returns an empty text, which leaves the field unchanged.
        if (!name.isEmpty())
            m_field->setText(name);
        return;
    }
    const QString name = QFileDialog::getSaveFileName(window, window->windowTitle(), m_field->text(), m_filter);
    if (name.isEmpty())
        return;
    // Only a picked name without an extension gets the suffix: with ".xls", "stock" becomes
    // "stock.xls" and "stock.csv" stays; typed names are never changed.
    m_field->setText(QFileInfo(name).suffix().isEmpty() ? name + m_defaultSuffix : name);
}

} // namespace hy
