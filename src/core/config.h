#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hy {

class IniFile;

// config.ini of the program folder, read once at start into this one typed
// object and held by the application context. Every default is here; a
// missing file or key takes it. The file is UTF-8 (a file that is not valid
// UTF-8 is read as GBK, as the shop's older tills wrote it) and is never
// written by the till.
//
//     [配置]
//     单位信息=...        ; base text of the status bar's support line
//     系统图标=...        ; icon file, relative to the program folder or absolute
//     标题=...            ; read, not used further
//     访问码=...          ; access code of the card-number-range prompt
//     数据库密码=...      ; password handed to the database connection
//     短信网关=...        ; base address of the web SMS gateway
//
//     [读卡器]            ; see devices/card_reader.h
//     类型=none|simulated|pcsc
//     目录=sim
//     名称=*              ; pcsc: reader name, or a pattern with * and ?
//
//     [来电显示]          ; see devices/caller_id.h
//     类型=none|simulated|modem
//     目录=sim
//     线路数=4
//     串口1=/dev/ttyACM0  ; modem: one serial port per telephone line
//
//     [短信]              ; the SMS library
//     类型=none|spool     ; spool: outgoing files for an SMS server
//     目录=sms            ; spool folder, relative to the program folder
//
//     [数据库]            ; where the shop's data lives
//     类型=sqlite|postgresql ; sqlite: the file data/DozIrezIdo.dat (default)
//     主机=               ; postgresql: server name, address or socket folder
//     端口=5432
//     库名=huiyuan
//     用户=               ; empty: the operating-system user's name
//     密码文件=           ; a file readable by this user only, holding the
//                         ; password on its first line; empty: libpq's own
//                         ; ~/.pgpass or the server's peer check
//
//     [门店]
//     编号=0001           ; this till's branch: its row in BM names it
//                         ; (empty: the first row)
//
//     [Pos]               ; command-string receipts
//     Port=4
//     YS=200
//     RowLength=32
struct Config {
    enum class DeviceType { None, Simulated, Pcsc, Modem };
    enum class SmsBackend { None, Spool };

    QString shopInfo;                                     // 单位信息
    QString systemIcon;                                   // 系统图标, as written
    QString title;                                        // 标题
    QString accessCode = defaultAccessCode();             // 访问码
    QString databasePassword = defaultDatabasePassword(); // 数据库密码

    struct Reader {
        DeviceType type = DeviceType::None;
        QString folder = QStringLiteral("sim"); // relative to the program folder, or absolute
        QString name = QStringLiteral("*");     // pcsc: reader name or pattern
    } reader;

    struct CallerIdBox {
        DeviceType type = DeviceType::None;
        QString folder = QStringLiteral("sim");
        int lines = 4;     // 1 to 16
        QStringList ports; // modem: 串口1, 串口2, ... in order, up to the first missing key
    } callerId;

    struct Sms {
        QString gateway;         // 配置/短信网关: base address of the web gateway
        int gatewaySeconds = 15; // 配置/短信网关超时: time limit of a gateway request
        SmsBackend backend = SmsBackend::None;
        QString spoolFolder = QStringLiteral("sms");
    } sms;

    // The database the till works on.
    struct Server {
        enum class Engine { Sqlite, Postgres };
        Engine engine = Engine::Sqlite;
        QString host;
        int port = 5432;
        QString name = QStringLiteral("huiyuan");
        QString user;
        QString passwordFile; // as written; relative to the program folder, or absolute
        bool isServer() const { return engine == Engine::Postgres; }
    } database;

    // 门店/编号: the branch of this till (BM.bmbh); empty: the first branch.
    QString branchCode;

    struct Pos {
        int port = 4;       // Port: index into the port list
        int pauseMs = 200;  // YS: a value that is not a number counts as 100
        int rowLength = 32; // RowLength: characters of a rule line
    } pos;

    // The file at `path` (AppContext::configPath()); a missing file gives
    // the defaults.
    static Config load(const QString &path);
    // The settings in the bytes of a config.ini.
    static Config parse(const QByteArray &bytes);
    static Config fromIni(const IniFile &ini);

    static QString fileName() { return QStringLiteral("config.ini"); }
    static QString mainSection() { return QStringLiteral("配置"); }
    static QString posSection() { return QStringLiteral("Pos"); }
    static QString readerSection() { return QStringLiteral("读卡器"); }
    static QString callerIdSection() { return QStringLiteral("来电显示"); }
    static QString smsSection() { return QStringLiteral("短信"); }
    static QString databaseSection() { return QStringLiteral("数据库"); }
    static QString branchSection() { return QStringLiteral("门店"); }
    static constexpr int maxModemPorts = 16;

    // The values the shop has always used.
    static QString defaultAccessCode() { return QStringLiteral("qvt583"); }
    static QString defaultDatabasePassword() { return QStringLiteral("Kebrowuplaxy"); }
};

} // namespace hy
