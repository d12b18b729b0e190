#pragma once

#include <QDateTime>

class QDateEdit;
class QGridLayout;
class QLabel;
class QTimeEdit;
class QWidget;

namespace hy {

// One end of a query period: a date box and a time box behind one label.
// The moment is the date's day plus the time's time of day.
class PeriodEnd {
public:
    PeriodEnd(const QString &label, const QString &name, QWidget *parent);

    // Puts the label, the date and the time at `row`, from `column` on.
    void addTo(QGridLayout *grid, int row, int column);
    QDateTime value() const;
    void setValue(const QDateTime &t);

    QLabel *label() const { return m_label; }
    QDateEdit *date() const { return m_date; }
    QTimeEdit *time() const { return m_time; }

private:
    QLabel *m_label;
    QDateEdit *m_date;
    QTimeEdit *m_time;
};

} // namespace hy
