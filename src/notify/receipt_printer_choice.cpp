/*
 * Picks the starting receipt printer: the installed name equal to the stored one after trimming
 * both, else the system default.
 */
#include "receipt_printer_choice.h"

namespace hy {

QString startingReceiptPrinter(const QStringList &installed, const QString &systemDefault, const QString &stored)
{
    const QString wanted = stored.trimmed();
    if (!wanted.isEmpty()) {
        for (const QString &name : installed)
            if (name.trimmed() == wanted)
                return name;
    }
    return systemDefault;
}

} // namespace hy
