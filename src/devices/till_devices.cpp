#include "till_devices.h"

#include "caller_id.h"
#include "card_reader.h"
#include "no_sms_library.h"
#include "print_spooler.h"
#include "spool_sms_library.h"

#include "core/app_context.h"

#include <memory>

namespace hy {

void useNoDevices(AppContext &ctx)
{
    if (!ctx.hasReader())
        ctx.setReader(std::make_shared<CardReader>());
    if (!ctx.hasCallerId())
        ctx.setCallerId(std::make_shared<CallerId>());
    if (!ctx.hasSpooler())
        ctx.setSpooler(std::make_shared<NoPrintSpooler>());
    if (!ctx.hasSmsLibrary())
        ctx.setSmsLibrary(std::make_shared<NoSmsLibrary>());
}

void useConfiguredDevices(AppContext &ctx)
{
    useNoDevices(ctx);
    ctx.reader().useConfiguredLibraries(ctx.config(), ctx.programDir);
    ctx.callerId().useConfiguredDevice(ctx.config(), ctx.programDir);
    ctx.setSmsLibrary(makeConfiguredSmsLibrary(ctx.config(), ctx.programDir));
}

} // namespace hy
