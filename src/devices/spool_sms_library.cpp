/*
 * Sends SMS messages by dropping smstools outgoing files into a spool folder, and builds the SMS
 * backend that the configuration names. fileContent turns a mobile number and a text into the
 * file's bytes. Sendsms writes them under a hidden temporary name and then renames the file into
 * place. makeConfiguredSmsLibrary picks either the spool backend or the none backend from Config.
 */
#include "spool_sms_library.h"

#include "core/config.h"

#include "no_sms_library.h"

#include "core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace hy {

QByteArray SpoolSmsLibrary::fileContent(const QString &mobile, const QString &text)
{
    QString number = mobile.trimmed();
    // "+86" is always removed. A bare "86" is removed only when the number is longer than 11
    // characters, so "8612345678901" becomes "12345678901" while an 11-digit number starting with
    // 86 is kept.
    if (number.startsWith(QLatin1String("+86")))
        number = number.mid(3);
    else if (number.size() > 11 && number.startsWith(QLatin1String("86")))
        number = number.mid(2);
    if (number.isEmpty())
        return {};
    // Any non-digit, including a space inside the number, gives an empty result, which Sendsms
    // turns into false.
    for (const QChar c : number)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    QByteArray out = "To: 86" + number.toLatin1() + "\nAlphabet: UTF\n\n";
    out += text.toUtf8();
    return out;
}

bool SpoolSmsLibrary::Sendsms(const QString &, const QString &, const QString &mobile, const QString &text,
                              const QString &, const QString &)
{
    const QByteArray content = fileContent(mobile, text);
    if (content.isEmpty())
        return false;
    const QDir dir(m_folder);
    if (!dir.exists())
        return false;
    // A name starting with a dot is not picked up by the daemon while the
    // file is being written; the rename makes it visible in one step.
    QTemporaryFile tmp(dir.filePath(QStringLiteral(".huiyuan-XXXXXX")));
    if (!tmp.open())
        return false;
    // On a short write, the temporary file is left for QTemporaryFile to remove when tmp goes out
    // of scope.
    if (tmp.write(content) != content.size() || !tmp.flush())
        return false;
    // The daemon runs as its own user: it must be able to read the file.
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::WriteGroup | QFileDevice::ReadOther);
    const QString hidden = QFileInfo(tmp.fileName()).fileName();
    // The visible name is the hidden one without its leading dot, in the same folder, so the
    // rename stays within one file system.
    const QString visible = dir.filePath(hidden.mid(1));
    tmp.close();
    if (!QFile::rename(tmp.fileName(), visible))
        return false;
    // Only set after the rename succeeded, so after a failed rename the temporary file is still
    // removed.
    tmp.setAutoRemove(false);
    return true;
}

bool SpoolSmsLibrary::Editpwd(const QString &, const QString &, const QString &)
{
    return false;
}

std::shared_ptr<SmsLibrary> makeConfiguredSmsLibrary(const Config &config, const QString &programDir)
{
    if (config.sms.backend == Config::SmsBackend::Spool) {
        QString folder = config.sms.spoolFolder;
        // A relative folder is appended to programDir as plain text, so the separator between them
        // must come from programDir; cleanPath then tidies the result.
        if (QDir::isRelativePath(folder))
            folder = programDir + folder;
        return std::make_shared<SpoolSmsLibrary>(QDir::cleanPath(folder));
    }
    return std::make_shared<NoSmsLibrary>();
}

} // namespace hy
