/*
 * Builds the command-string receipt settings from the [Pos] configuration section and the feed
 * count of the card-issue template row, and maps the stored port index to a port name.
 */
#include "pos_settings.h"

#include "core/db_error.h"
#include "receipt_template.h"
#include "receipt_texts.h"

namespace hy {

QStringList PosSettings::portNames()
{
    return {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
            QStringLiteral("COM5"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
            QStringLiteral("LPT4"), QStringLiteral("LTP5")};
}

QString PosSettings::portName() const
{
    const QStringList names = portNames();
    // An index outside the list, such as -1 or 10, gives an empty text; the default 4 gives
    // "COM5".
    return port >= 0 && port < names.size() ? names.at(port) : QString();
}

PosSettings PosSettings::load(const AppContext &ctx)
{
    PosSettings s;
    const Config::Pos &pos = ctx.config().pos;
    s.port = pos.port;
    s.pauseMs = pos.pauseMs;
    s.rowLength = pos.rowLength;
    try {
        // A missing row or a database error leaves feedRepeats at 0, so loading still succeeds
        // without the table.
        if (const auto t = ReceiptTemplate::load(ctx.db(), receipt::issuePid()))
            s.feedRepeats = t->feedLines;
    } catch (const DbError &) {
        s.feedRepeats = 0;
    }
    return s;
}

} // namespace hy
