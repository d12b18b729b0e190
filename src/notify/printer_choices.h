#pragma once

#include <QString>
#include <QStringList>

namespace hy {

// The printers the receipt tab offers: every installed printer and the
// system's default one.
struct PrinterChoices {
    QStringList names;
    QString defaultName; // empty when there is no default printer
};

PrinterChoices installedPrinterChoices();

} // namespace hy
