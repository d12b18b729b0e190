#pragma once

class QDoubleSpinBox;
class QWidget;

namespace hy {

// A typed number with two decimals, right-aligned, without arrows or group
// separators: points, quantities and prices.
QDoubleSpinBox *numberBox(QWidget *parent, double lowest, double highest);

} // namespace hy
