/*
 * Turns the key/value text of a config.ini into a typed Config. load() and parse() differ only in
 * where the IniFile gets its bytes, and both pass the result to fromIni(). fromIni() starts from
 * the defaults in the struct's initializers and overrides only keys that are present and usable.
 * Each kind of value has its own way of falling back: device types, numbers, the port list and the
 * engine name.
 */
#include "config.h"

#include "ini_file.h"

#include <QtGlobal>

namespace hy {

namespace {

// `allowed` is the one real backend the section knows (pcsc for the reader,
// modem for the caller-ID box); anything unknown counts as none.
Config::DeviceType deviceType(const QString &text, Config::DeviceType allowed)
{
    // Matching ignores case and surrounding spaces. For the reader, " PCSC " gives Pcsc, but
    // "modem" gives None.
    const QString t = text.trimmed().toLower();
    if (t == QStringLiteral("simulated"))
        return Config::DeviceType::Simulated;
    if ((allowed == Config::DeviceType::Pcsc && t == QStringLiteral("pcsc")) ||
        (allowed == Config::DeviceType::Modem && t == QStringLiteral("modem")))
        return allowed;
    return Config::DeviceType::None;
}

// The number in `text`, or `fallback` when it is not one.
int number(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // With "abc" or "", n is discarded and the fallback is returned.
    return ok ? n : fallback;
}

QString valueOr(const IniFile &ini, const QString &section, const QString &key, const QString &whenEmpty)
{
    const QString v = ini.value(section, key);
    // Unlike ini.value() with a default, an empty value here also takes the default.
    return v.isEmpty() ? whenEmpty : v;
}

} // namespace

Config Config::load(const QString &path)
{
    IniFile ini;
    ini.load(path);
    return fromIni(ini);
}

Config Config::parse(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return fromIni(ini);
}

Config Config::fromIni(const IniFile &ini)
{
    Config c;
    const QString main = mainSection();
    c.shopInfo = ini.value(main, QStringLiteral("单位信息"));
    c.systemIcon = ini.value(main, QStringLiteral("系统图标"));
    c.title = ini.value(main, QStringLiteral("标题"));
    c.accessCode = valueOr(ini, main, QStringLiteral("访问码"), defaultAccessCode());
    c.databasePassword = valueOr(ini, main, QStringLiteral("数据库密码"), defaultDatabasePassword());

    const QString type = QStringLiteral("类型");
    const QString folder = QStringLiteral("目录");
    c.reader.type = deviceType(ini.value(readerSection(), type), DeviceType::Pcsc);
    c.reader.folder = ini.value(readerSection(), folder, c.reader.folder).trimmed();
    c.reader.name = valueOr(ini, readerSection(), QStringLiteral("名称"), c.reader.name).trimmed();

    c.callerId.type = deviceType(ini.value(callerIdSection(), type), DeviceType::Modem);
    // The ports stop at the first missing or empty key. With 串口1 and 串口3 set, only port 1 is read.
    for (int i = 1; i <= maxModemPorts; ++i) {
        const QString port = ini.value(callerIdSection(), QStringLiteral("串口%1").arg(i)).trimmed();
        if (port.isEmpty())
            break;
        c.callerId.ports << port;
    }
    c.callerId.folder = ini.value(callerIdSection(), folder, c.callerId.folder).trimmed();
    // The line count is clamped: "0" gives 1, "20" gives 16, and "abc" gives 4.
    c.callerId.lines = qBound(1, number(ini.value(callerIdSection(), QStringLiteral("线路数")), 4), 16);

    c.sms.gateway = ini.value(main, QStringLiteral("短信网关")).trimmed();
    bool secondsOk = false;
    const int seconds = ini.value(main, QStringLiteral("短信网关超时")).trimmed().toInt(&secondsOk);
    // Zero, negative, or non-numeric timeouts keep 15 seconds.
    if (secondsOk && seconds > 0)
        c.sms.gatewaySeconds = seconds;
    c.sms.backend = ini.value(smsSection(), type).trimmed().toLower() == QStringLiteral("spool") ? SmsBackend::Spool
                                                                                                 : SmsBackend::None;
    c.sms.spoolFolder = ini.value(smsSection(), folder, c.sms.spoolFolder).trimmed();

    const QString dbs = databaseSection();
    const QString engine = ini.value(dbs, type).trimmed().toLower();
    // Any other engine text, including "sqlite" or a typo, leaves the engine as Sqlite.
    if (engine == QStringLiteral("postgresql") || engine == QStringLiteral("postgres"))
        c.database.engine = Server::Engine::Postgres;
    c.database.host = ini.value(dbs, QStringLiteral("主机")).trimmed();
    c.database.port = number(ini.value(dbs, QStringLiteral("端口")), c.database.port);
    c.database.name = valueOr(ini, dbs, QStringLiteral("库名"), c.database.name).trimmed();
    c.database.user = ini.value(dbs, QStringLiteral("用户")).trimmed();
    c.database.passwordFile = ini.value(dbs, QStringLiteral("密码文件")).trimmed();
    c.branchCode = ini.value(branchSection(), QStringLiteral("编号")).trimmed();

    const QString pos = posSection();
    c.pos.port = number(ini.value(pos, QStringLiteral("Port")), c.pos.port);
    // A missing YS key reads as "200", but a value that is not a number gives 100.
    c.pos.pauseMs = number(ini.value(pos, QStringLiteral("YS"), QStringLiteral("200")), 100);
    c.pos.rowLength = number(ini.value(pos, QStringLiteral("RowLength")), c.pos.rowLength);
    return c;
}

} // namespace hy
