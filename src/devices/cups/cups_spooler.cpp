/*
 * Implements the PrintSpooler calls by delegating to the CUPS helpers; each printer-list call
 * fetches the full destination list anew.
 */
#include "cups_spooler.h"

#include "cups_printing.h"

namespace hy {

PrintSpooler::JobResult CupsSpooler::submitRawJob(const QString &printerName, const QString &documentName,
                                                  const QByteArray &bytes)
{
    return cups::sendRawPrintJob(printerName, documentName, bytes);
}

QStringList CupsSpooler::printerNames()
{
    return cups::installedPrinters().names;
}

QString CupsSpooler::defaultPrinterName()
{
    return cups::installedPrinters().defaultName;
}

} // namespace hy
