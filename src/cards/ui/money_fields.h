#pragma once

class QDoubleSpinBox;
class QLabel;
class QWidget;

// Spin boxes for the amounts of the card windows: money with two decimals
// ("100.00"), money in the currency form ("￥100.00"), points in the general
// number form ("50", "12.5"). The text of each is what receipts and the
// operation log quote.
namespace hy::moneyfields {

QDoubleSpinBox *amount(QWidget *parent, const char *name, double maximum, double step = 1);
QDoubleSpinBox *currency(QWidget *parent, const char *name, double maximum, double step = 1);
QDoubleSpinBox *points(QWidget *parent, const char *name, double maximum);
// The notice shown beside the buttons while the SMS gateway is asked.
QLabel *smsNotice(QWidget *parent);

} // namespace hy::moneyfields
