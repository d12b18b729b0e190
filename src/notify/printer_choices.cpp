/*
 * Returns an empty printer list with no default printer.
 */
#include "printer_choices.h"

namespace hy {

PrinterChoices installedPrinterChoices()
{
    return {};
}

} // namespace hy
