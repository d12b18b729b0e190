#pragma once

namespace hy {

// The till's start-up: database, expiry sweep, settings, login, main
// window, message loop. Returns the process exit code.
int runApplication(int argc, char **argv);

} // namespace hy
