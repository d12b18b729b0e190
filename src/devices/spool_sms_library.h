#pragma once

#include "sms_library.h"

#include <QString>

#include <memory>

namespace hy {

struct Config;

// Messages as smstools outgoing files: "To: 86" + mobile, "Alphabet: UTF",
// a blank line and the text in UTF-8. Each file is written under a hidden
// temporary name in the folder and renamed once complete, so the SMS daemon
// never picks up half a file. The account, password and extra arguments are
// not used: the modem behind the daemon has no account, so Editpwd changes
// nothing.
class SpoolSmsLibrary : public SmsLibrary {
public:
    explicit SpoolSmsLibrary(QString folder) : m_folder(std::move(folder)) {}

    bool Sendsms(const QString &account, const QString &password, const QString &mobile, const QString &text,
                 const QString &extra1, const QString &extra2) override;
    bool Editpwd(const QString &account, const QString &currentPassword, const QString &newPassword) override;

    const QString &folder() const { return m_folder; }

    // The file's content for one message; empty when `mobile` is not a
    // plain number (digits, optionally after "+86" or "86"), so nothing
    // typed into a member record can add lines to the file's header.
    static QByteArray fileContent(const QString &mobile, const QString &text);

private:
    QString m_folder;
};

// The backend the configuration names (section [短信] of config.ini); the
// none backend when it names none. A relative folder is taken in `programDir`.
std::shared_ptr<SmsLibrary> makeConfiguredSmsLibrary(const Config &config, const QString &programDir);

} // namespace hy
