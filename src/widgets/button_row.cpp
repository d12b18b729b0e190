/*
 * Lays out buttons after a leading stretch, so they sit at the right. In Centre mode a second
 * stretch follows them and they sit in the middle. Leading widgets go in front of the first
 * stretch.
 */
#include "button_row.h"

#include <QDialog>
#include <QPushButton>

namespace hy {

ButtonRow::ButtonRow(QWidget *owner, Place place, FocusedEnter enter) : m_owner(owner), m_place(place), m_enter(enter)
{
    addStretch();
    if (m_place == Place::Centre)
        addStretch();
}

QPushButton *ButtonRow::add(const QString &caption, const QString &objectName)
{
    auto *button = new QPushButton(caption, m_owner);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    if (m_enter == FocusedEnter::Ignored)
        button->setAutoDefault(false);
    // Centred buttons stand between the two stretches.
    insertWidget(m_place == Place::Centre ? count() - 1 : count(), button);
    return button;
}

QPushButton *ButtonRow::addClose(QDialog *dialog, const QString &caption, const QString &objectName)
{
    QPushButton *button = add(caption, objectName);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

void ButtonRow::addLeading(QWidget *widget)
{
    // m_leading counts the leading widgets already placed, so each new one goes after them and
    // before the stretch; a second notice lands at index 1.
    insertWidget(m_leading++, widget);
}

} // namespace hy
