/*
 * Starts the Qt application with a print spooler installed and creates the data module. It returns
 * 1 after reporting a failed connection, or 0 after reporting any settings error.
 */
#include "application.h"

#include "app/app_context.h"
#include "app/data_module.h"
#include "devices/cups_spooler.h"
#include "message_box_prompter.h"

#include <QApplication>

namespace hy {

int runApplication(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Static, so it outlives this function.
    static CupsSpooler spooler;
    installPrintSpooler(&spooler);
    AppContext ctx;
    ctx.programDir = AppContext::defaultProgramDir();
    DataModule dm(ctx);
    MessageBoxPrompter prompter;
    QString settingsError;
    if (!dm.create(&settingsError)) {
        prompter.error(DataModule::connectFailedMessage());
        return 1;
    }
    if (!settingsError.isEmpty())
        prompter.error(settingsError);
    return 0;
}

} // namespace hy
