#pragma once

#include "clock.h"
#include "config.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace hy {

class CallerId;
class CardReader;
class PrintSpooler;
class SmsLibrary;

// Rectangle that a maximised list window fills inside the main window.
struct WorkArea {
    int left = 0;
    int top = 0;
    int height = 0;
};

// Process-wide values every window reads, and the devices of the till. One
// instance lives for the run; tests build their own around a temporary
// program folder and give it the devices they drive.
//
// The context only holds the devices; which ones stand behind it is decided
// above the ground: whoever builds a context gives it its devices before the
// first operation runs (useNoDevices and useConfiguredDevices in
// devices/till_devices.h), and a device asked for before that ends the
// program with a message naming it. They are shared, so a test may keep a
// handle on one it set; the context hands out the device itself, which holds
// its own state (a reader's handle, the caller-ID lines), hence the
// non-const references.
class AppContext {
public:
    AppContext();
    explicit AppContext(std::shared_ptr<Clock> clock);

    QString operatorId; // Users.UserID of the signed-in operator; "9999" is the superuser
    QString programDir; // program folder, ending in '/'
    QString branchCode; // BM.bmbh of the first row
    QString branchName; // BM.bmmc of the first row, written into BMMC columns
    QString cardKind;   // setklx: "磁条卡", "条码卡", "IC4442", "M1卡", "ID卡" or empty
    QString cardKey;    // key for the card reader (hex digits), empty for typed card kinds
    QString smsAccount;
    QString smsPassword;
    QString supportText;
    WorkArea workArea;

    QSqlDatabase db() const;
    const Clock &clock() const { return *m_clock; }
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock->now(); }

    const Config &config() const { return m_config; }
    void setConfig(Config config) { m_config = std::move(config); }

    CardReader &reader() const { return device(m_reader, "card reader"); }
    CallerId &callerId() const { return device(m_callerId, "caller-ID box"); }
    PrintSpooler &spooler() const { return device(m_spooler, "print spooler"); }
    // The SMS client library named in config.ini.
    SmsLibrary &smsLibrary() const { return device(m_smsLibrary, "SMS library"); }
    // nullptr takes the device away (useNoDevices then puts the none
    // backend in).
    void setReader(std::shared_ptr<CardReader> reader) { m_reader = std::move(reader); }
    void setCallerId(std::shared_ptr<CallerId> callerId) { m_callerId = std::move(callerId); }
    void setSpooler(std::shared_ptr<PrintSpooler> spooler) { m_spooler = std::move(spooler); }
    void setSmsLibrary(std::shared_ptr<SmsLibrary> library) { m_smsLibrary = std::move(library); }
    bool hasReader() const { return m_reader != nullptr; }
    bool hasCallerId() const { return m_callerId != nullptr; }
    bool hasSpooler() const { return m_spooler != nullptr; }
    bool hasSmsLibrary() const { return m_smsLibrary != nullptr; }

    QString path(const QString &relative) const { return programDir + relative; }
    QString databasePath() const;
    // config.ini of the program folder, read once at start (Config::load)
    // into config().
    QString configPath() const { return path(Config::fileName()); }

    bool isSuperuser() const { return operatorId == superuserId(); }
    static QString superuserId() { return QStringLiteral("9999"); }

    // The program folder: HUIYUAN_HOME when set, else the executable's
    // folder, else (an installed program) huiyuan in the user's data folder;
    // always with a trailing '/' (program_folder.h).
    static QString defaultProgramDir();

private:
    template <class Device>
    static Device &device(const std::shared_ptr<Device> &held, const char *what)
    {
        if (!held)
            missingDevice(what);
        return *held;
    }
    [[noreturn]] static void missingDevice(const char *what);

    std::shared_ptr<Clock> m_clock;
    Config m_config;
    std::shared_ptr<CardReader> m_reader;
    std::shared_ptr<CallerId> m_callerId;
    std::shared_ptr<PrintSpooler> m_spooler;
    std::shared_ptr<SmsLibrary> m_smsLibrary;
};

} // namespace hy
