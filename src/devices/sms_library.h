#pragma once

#include <QString>

namespace hy {

// The SMS client library: one message per Sendsms call, and the change of
// the account password. The texts are handed over as they stand; a backend
// turns them into whatever its channel needs. The result tells whether the
// message (or the change) was handed to the channel; callers that have
// nothing to report ignore it.
//
// Which backend stands behind it is set in config.ini of the program folder:
//
//     [短信]
//     类型=none          ; none (default): nothing is sent
//                        ; spool: smstools outgoing files
//     目录=/var/spool/sms/outgoing   ; folder of the spool backend;
//                        ; relative paths are under the program folder
class SmsLibrary {
public:
    virtual ~SmsLibrary() = default;

    virtual bool Sendsms(const QString &account, const QString &password, const QString &mobile, const QString &text,
                         const QString &extra1, const QString &extra2) = 0;
    virtual bool Editpwd(const QString &account, const QString &currentPassword, const QString &newPassword) = 0;

    static QString configSection() { return QStringLiteral("短信"); }
    static QString configTypeKey() { return QStringLiteral("类型"); }
    static QString configFolderKey() { return QStringLiteral("目录"); }
};

} // namespace hy
