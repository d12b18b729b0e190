#pragma once

#include "devices/print_spooler.h"

namespace hy {

// The spooler the program installs at start: raw jobs and printer list
// through CUPS.
class CupsSpooler : public PrintSpooler {
public:
    JobResult submitRawJob(const QString &printerName, const QString &documentName, const QByteArray &bytes) override;
    QStringList printerNames() override;
    QString defaultPrinterName() override;
};

} // namespace hy
