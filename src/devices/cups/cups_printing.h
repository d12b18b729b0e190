#pragma once

#include "devices/print_spooler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The print spooler over CUPS. The server is libcups' default: CUPS_SERVER,
// the client.conf files, else the local scheduler.
namespace hy::cups {

struct InstalledPrinters {
    QStringList names;   // queues, without lpoptions instances
    QString defaultName; // empty when the system has no default printer
};

// One raw job: the printer name is trimmed, the bytes go unchanged as the
// only document of the job. NotOpened when the queue is unknown, rejects
// jobs or the scheduler cannot be reached.
PrintSpooler::JobResult sendRawPrintJob(const QString &printerName, const QString &documentName,
                                        const QByteArray &bytes);

InstalledPrinters installedPrinters();

} // namespace hy::cups
