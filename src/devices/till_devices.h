#pragma once

namespace hy {

class AppContext;

// Gives `ctx` the none backend of every device it has not got: a reader with
// no libraries behind it, no caller-ID box, a spooler with no printers and
// no SMS library. Whoever builds a context (the till at start, huiyuan-admin,
// the benches, the tests) calls this first.
void useNoDevices(AppContext &ctx);

// The devices config.ini names (ctx.config(); relative folders are under
// ctx.programDir): the reader's libraries, the caller-ID box and the SMS
// library. The print spooler is left as it is.
void useConfiguredDevices(AppContext &ctx);

} // namespace hy
