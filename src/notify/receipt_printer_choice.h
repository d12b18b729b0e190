#pragma once

#include <QString>
#include <QStringList>

namespace hy {

// The printer the receipt tab's list starts on: the stored receipt printer
// when it is still installed (compared without surrounding blanks), so that
// saving another field does not move the receipts to a different printer;
// else the system's default printer.
QString startingReceiptPrinter(const QStringList &installed, const QString &systemDefault, const QString &stored);

} // namespace hy
