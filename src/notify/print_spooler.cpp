/*
 * Keeps one process-wide print spooler behind printSpooler(), starting on a fallback that opens no
 * job; installPrintSpooler swaps in another.
 */
#include "print_spooler.h"

namespace hy {

namespace {

class NoPrintSpooler : public PrintSpooler {
public:
    JobResult submitRawJob(const QString &, const QString &, const QByteArray &) override
    {
        return JobResult::NotOpened;
    }
    QStringList printerNames() override { return {}; }
    QString defaultPrinterName() override { return {}; }
};

NoPrintSpooler g_none;
PrintSpooler *g_spooler = &g_none;

} // namespace

PrintSpooler &printSpooler()
{
    return *g_spooler;
}

void installPrintSpooler(PrintSpooler *spooler)
{
    // Passing null restores the fallback, so printSpooler() never dereferences null.
    g_spooler = spooler ? spooler : &g_none;
}

} // namespace hy
