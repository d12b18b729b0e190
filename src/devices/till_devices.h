#pragma once

#include <QString>

namespace hy {

class AppContext;
struct Config;

// Gives `ctx` the none backend of every device it has not got: a reader with
// no libraries behind it, no caller-ID box, a spooler with no printers and
// no SMS library. Whoever builds a context (the till at start, huiyuan-admin,
// the benches, the tests) calls this first.
void useNoDevices(AppContext &ctx);

// The devices config.ini names (ctx.config(); relative folders are under
// ctx.programDir): the reader's libraries, the caller-ID box and the SMS
// library. The print spooler is left as it is.
void useConfiguredDevices(AppContext &ctx);

// What config.ini chooses for the card reader and the caller-ID box, in
// words for the settings window, with where to change it.
QString configuredDevicesText(const Config &config);

} // namespace hy
