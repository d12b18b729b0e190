#pragma once

#include "core/app_context.h"

#include <QString>
#include <QStringList>

namespace hy {

// Settings of the command-string receipts: section "Pos" of the
// configuration and the feed count of the "Fcard" template.
struct PosSettings {
    int port = 4;        // Port: index into portNames()
    int pauseMs = 200;   // YS: pause after each piece on a paced line
    int rowLength = 32;  // RowLength: characters of a rule line
    int feedRepeats = 0; // xyhs of the "Fcard" row: sendFeed repeats at the end

    // "COM1" ... "LPT4", "LTP5" (the tenth entry has always been spelled so).
    static QStringList portNames();
    // The entry `port` points at, or an empty text when it is out of range.
    QString portName() const;

    // The [Pos] values of ctx.config(); a database error leaves feedRepeats at 0.
    static PosSettings load(const AppContext &ctx);
};

} // namespace hy
