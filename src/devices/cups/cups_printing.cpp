/*
 * Sends raw bytes to a CUPS queue as a one-document job and lists the installed queues, all over
 * libcups' default connection. sendRawPrintJob screens the trimmed name, then creates the job,
 * streams the document and finishes it, mapping the stage that fails to a JobResult.
 * installedPrinters folds the destination list into distinct queue names plus the default.
 */
#include "cups_printing.h"

#include <cups/cups.h>

namespace hy::cups {

namespace {

// Queue names never hold blanks, '/', '#' or '?'; such a name would change
// the request address instead of naming a queue.
bool plausibleQueueName(const QString &name)
{
    // An empty name would leave CUPS to pick a queue of its own, so it is refused.
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        // Control characters below 0x20 are refused along with the listed separators.
        if (c.isSpace() || c == u'/' || c == u'#' || c == u'?' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

PrintSpooler::JobResult sendRawPrintJob(const QString &printerName, const QString &documentName,
                                        const QByteArray &bytes)
{
    const QString trimmed = printerName.trimmed();
    if (!plausibleQueueName(trimmed))
        return PrintSpooler::JobResult::NotOpened;
    const QByteArray name = trimmed.toUtf8();
    const QByteArray title = documentName.toUtf8();

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    // A job id of 0 or below means nothing was queued, so there is nothing to cancel.
    if (job <= 0)
        return PrintSpooler::JobResult::NotOpened;

    // The final argument marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // A job without its document would wait in the queue until the
        // scheduler gives up on it.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return PrintSpooler::JobResult::Incomplete;
    }
    const http_status_t written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size()));
    // Finishing runs even after a failed write, so the request is closed either way.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    // IPP success codes run up to IPP_STATUS_OK_EVENTS_COMPLETE; any greater status counts as a
    // failed document.
    if (written != HTTP_STATUS_CONTINUE || finished > IPP_STATUS_OK_EVENTS_COMPLETE)
        return PrintSpooler::JobResult::Incomplete;
    return PrintSpooler::JobResult::Sent;
}

InstalledPrinters installedPrinters()
{
    InstalledPrinters out;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &d = dests[i];
        const QString name = QString::fromUtf8(d.name);
        // An instance entry carries its queue's name, so a default instance still yields the base
        // queue as defaultName.
        if (d.is_default)
            out.defaultName = name;
        if (!d.instance && !out.names.contains(name))
            out.names << name;
    }
    // The list is freed with the same count it was returned with.
    cupsFreeDests(count, dests);
    return out;
}

} // namespace hy::cups
