/*
 * Turns Prompter calls into modal QMessageBox dialogs. toIcon maps the program's Icon values to
 * QMessageBox icons. message offers only OK, while the two question forms offer Yes and No and
 * differ only in which button starts out as the default.
 */
#include "message_box_prompter.h"

#include <QMessageBox>

namespace hy {

namespace {

QMessageBox::Icon toIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    // Icon::None, and any value the switch does not list, end up here with no icon.
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxPrompter::message(const QString &text, const QString &caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool MessageBoxPrompter::question(const QString &text, const QString &caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Only an explicit Yes returns true; any other way of closing the box counts as no.
    return box.exec() == QMessageBox::Yes;
}

bool MessageBoxPrompter::questionDefaultNo(const QString &text, const QString &caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace hy
