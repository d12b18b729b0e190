#include "pos_settings.h"

#include "app/db_error.h"
#include "app/ini_file.h"
#include "app/settings.h"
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
    return port >= 0 && port < names.size() ? names.at(port) : QString();
}

PosSettings PosSettings::load(const AppContext &ctx)
{
    PosSettings s;
    const IniFile ini(ctx.configPath());
    const QString section = settings::posSection();
    bool ok = false;
    const int port = ini.value(section, QStringLiteral("Port")).trimmed().toInt(&ok);
    if (ok)
        s.port = port;
    const QString ys = ini.value(section, QStringLiteral("YS"), QStringLiteral("200"));
    const int pause = ys.trimmed().toInt(&ok);
    s.pauseMs = ok ? pause : 100;
    const int row = ini.value(section, QStringLiteral("RowLength"), QStringLiteral("32")).trimmed().toInt(&ok);
    if (ok)
        s.rowLength = row;
    try {
        if (const auto t = ReceiptTemplate::load(ctx.db(), receipt::issuePid()))
            s.feedRepeats = t->feedLines;
    } catch (const DbError &) {
        s.feedRepeats = 0;
    }
    return s;
}

} // namespace hy
