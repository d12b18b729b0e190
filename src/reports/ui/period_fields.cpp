/*
 * Builds one end of a query period from a label, a date box and a time box, all parented to the
 * caller's widget, and converts between those boxes and one QDateTime. The boxes' object names
 * come from `name`, with "Date" and "Time" appended.
 */
#include "period_fields.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

namespace hy {

PeriodEnd::PeriodEnd(const QString &label, const QString &name, QWidget *parent)
    : m_label(new QLabel(label, parent)), m_date(new QDateEdit(parent)), m_time(new QTimeEdit(parent))
{
    // For example, a `name` of "from" gives "fromDate" and "fromTime".
    m_date->setObjectName(name + QStringLiteral("Date"));
    m_time->setObjectName(name + QStringLiteral("Time"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    m_time->setMinimumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 40);
    // The label's buddy is the date box, not the time box.
    m_label->setBuddy(m_date);
}

void PeriodEnd::addTo(QGridLayout *grid, int row, int column)
{
    grid->addWidget(m_label, row, column, Qt::AlignRight);
    grid->addWidget(m_date, row, column + 1);
    grid->addWidget(m_time, row, column + 2);
}

QDateTime PeriodEnd::value() const
{
    // The date and the time of day are joined into one local moment.
    return QDateTime(m_date->date(), m_time->time());
}

void PeriodEnd::setValue(const QDateTime &t)
{
    m_date->setDate(t.date());
    // Milliseconds are dropped, so a moment of 15:59:59.500 shows as 15:59:59.
    m_time->setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

} // namespace hy
