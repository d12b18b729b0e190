#pragma once

#include "clock.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace hy {

class SmsLibrary;

// Rectangle that a maximised list window fills inside the main window.
struct WorkArea {
    int left = 0;
    int top = 0;
    int height = 0;
};

// Process-wide values every window reads. One instance lives for the run;
// tests build their own around a temporary program folder.
class AppContext {
public:
    AppContext();
    explicit AppContext(std::shared_ptr<Clock> clock);

    QString operatorId;  // Users.UserID of the signed-in operator; "9999" is the superuser
    QString programDir;  // program folder, ending in '/'
    QString branchCode;  // BM.bmbh of the first row
    QString branchName;  // BM.bmmc of the first row, written into BMMC columns
    QString cardKind;    // setklx: "磁条卡", "条码卡", "IC4442", "M1卡", "ID卡" or empty
    QString cardKey;     // key for the card reader (hex digits), empty for typed card kinds
    QString smsAccount;
    QString smsPassword;
    QString supportText;
    WorkArea workArea;

    QSqlDatabase db() const;
    const Clock &clock() const { return *m_clock; }
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock->now(); }

    // The SMS client library named in config.ini (the none backend until
    // one is set).
    SmsLibrary &smsLibrary() const { return *m_smsLibrary; }
    void setSmsLibrary(std::shared_ptr<SmsLibrary> library);

    QString path(const QString &relative) const { return programDir + relative; }
    QString databasePath() const;
    QString configPath() const { return path(QStringLiteral("config.ini")); }

    bool isSuperuser() const { return operatorId == superuserId(); }
    static QString superuserId() { return QStringLiteral("9999"); }

    // The program folder: HUIYUAN_HOME when set, else the executable's
    // folder; always with a trailing '/'.
    static QString defaultProgramDir();

private:
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<SmsLibrary> m_smsLibrary;
};

} // namespace hy
