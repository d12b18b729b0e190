#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hy {

// The operating system's print spooler as the receipts see it: raw jobs to
// a named printer and the list of installed printers. The application
// context holds the one in use: the program puts the CUPS backend
// (devices/cups) there at start; until then it is NoPrintSpooler.
class PrintSpooler {
public:
    enum class JobResult {
        Sent,       // the job was created and its bytes handed over
        NotOpened,  // the printer is unknown or the spooler cannot be reached
        Incomplete, // the job was created but the bytes could not be handed over
    };

    virtual ~PrintSpooler() = default;

    // One job holding `bytes` unchanged (no filtering, no driver).
    virtual JobResult submitRawJob(const QString &printerName, const QString &documentName,
                                   const QByteArray &bytes) = 0;
    // Names of all installed printers, in the spooler's order.
    virtual QStringList printerNames() = 0;
    // The system's default printer, or an empty text when there is none.
    virtual QString defaultPrinterName() = 0;
};

// A spooler with no printers: every job fails as if no printer were connected.
class NoPrintSpooler : public PrintSpooler {
public:
    JobResult submitRawJob(const QString &, const QString &, const QByteArray &) override
    {
        return JobResult::NotOpened;
    }
    QStringList printerNames() override { return {}; }
    QString defaultPrinterName() override { return {}; }
};

} // namespace hy
