#pragma once

class QDoubleSpinBox;
class QWidget;

// Spin boxes for the amounts of the card windows: money with two decimals
// ("100.00"), points in the general number form ("50", "12.5").
namespace hy::moneyfields {

QDoubleSpinBox *amount(QWidget *parent, const char *name, double maximum, double step = 1);
QDoubleSpinBox *points(QWidget *parent, const char *name, double maximum);

} // namespace hy::moneyfields
