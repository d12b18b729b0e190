#pragma once

#include "core/app_context.h"
#include "devices/card_reader.h"

#include <QString>

namespace hy {

// Opens the reader of `cardKind` (once, when the main window is first shown):
// "IC4442": initComm on port 100, then status; contactReady when the handle is
// positive and the status is 0 or more. "M1卡": dcInit on port 100 at 115200
// baud; contactlessReady when the handle is positive, and the card key is
// loaded for sector 9. Other kinds open nothing. Nothing is reported: a reader
// that did not open shows up in the first card operation.
void openCardReader(const QString &cardKind, CardReader &reader);

// Closes the reader when the operator leaves the program: "IC4442" with an
// open handle: exitComm, handle 0; "M1卡" with an open handle: reset(10),
// exit, handle -1.
void closeCardReader(const QString &cardKind, CardReader &reader);

// Start-up of the running program: the context's reader gets the card key
// loaded with the settings, then openCardReader.
void startCardReader(const AppContext &ctx);

} // namespace hy
