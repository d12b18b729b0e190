/*
 * Creates the spin boxes and the notice label of the card windows. Every spin box goes through the
 * one setUp, so each reads and writes numbers in the C locale with two decimals, from zero up to
 * the given maximum. Only the points box changes how a value turns into text.
 */
#include "money_fields.h"

#include "core/text_format.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>

namespace hy::moneyfields {

namespace {

class GeneralSpinBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // Replaces the fixed two-decimal text with fmt::general, so the value 50 shows "50" and not
    // "50.00".
    QString textFromValue(double value) const override { return fmt::general(value); }
};

void setUp(QDoubleSpinBox *box, const char *name, double maximum, double step)
{
    box->setObjectName(QString::fromLatin1(name));
    // The C locale keeps '.' as the decimal point under any system locale, so the box text stays
    // in the "100.00" form.
    box->setLocale(QLocale::c());
    box->setDecimals(2);
    // The lower bound of zero means no amount or points box can hold a negative value.
    box->setRange(0, maximum);
    box->setSingleStep(step);
    box->setAlignment(Qt::AlignRight);
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    box->setGroupSeparatorShown(false);
}

} // namespace

QDoubleSpinBox *amount(QWidget *parent, const char *name, double maximum, double step)
{
    auto *box = new QDoubleSpinBox(parent);
    setUp(box, name, maximum, step);
    return box;
}

QDoubleSpinBox *currency(QWidget *parent, const char *name, double maximum, double step)
{
    QDoubleSpinBox *box = amount(parent, name, maximum, step);
    box->setPrefix(QStringLiteral("￥"));
    return box;
}

QDoubleSpinBox *points(QWidget *parent, const char *name, double maximum)
{
    auto *box = new GeneralSpinBox(parent);
    setUp(box, name, maximum, 1);
    return box;
}

QLabel *smsNotice(QWidget *parent)
{
    auto *notice = new QLabel(parent);
    notice->setObjectName(QStringLiteral("lblSmsNotice"));
    notice->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    return notice;
}

} // namespace hy::moneyfields
