/*
 * Makes the program's two-decimal number box. The caller's lowest and highest values bound what
 * can be entered, and parent owns the box.
 */
#include "number_box.h"

#include <QDoubleSpinBox>

namespace hy {

QDoubleSpinBox *numberBox(QWidget *parent, double lowest, double highest)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(lowest, highest);
    box->setDecimals(2);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight);
    box->setGroupSeparatorShown(false);
    return box;
}

} // namespace hy
