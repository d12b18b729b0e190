#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// The build gives the folders an install puts the programs and their data
// in; a build that is never installed still has them (CMake's defaults).
#ifndef HY_INSTALL_BINDIR
#define HY_INSTALL_BINDIR "/usr/local/bin"
#endif
#ifndef HY_INSTALL_LIBEXECDIR
#define HY_INSTALL_LIBEXECDIR "/usr/local/libexec/huiyuan"
#endif
#ifndef HY_INSTALL_DATADIR
#define HY_INSTALL_DATADIR "/usr/local/share/huiyuan"
#endif

namespace hy::program_folder {

namespace {

QString asFolder(const QString &dir)
{
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

} // namespace

QString choose(const Where &where)
{
    if (!where.homeVariable.isEmpty())
        return asFolder(where.homeVariable);
    if (!where.installed)
        return asFolder(where.executableDir);
    QString dataHome = where.dataHome;
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return asFolder(dataHome + QStringLiteral("/huiyuan"));
}

Where ofThisProcess()
{
    Where w;
    w.homeVariable = qEnvironmentVariable("HUIYUAN_HOME");
    w.executableDir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString canonical = QFileInfo(w.executableDir).canonicalFilePath();
    bool packaged = false;
    for (const char *dir : {HY_INSTALL_BINDIR, HY_INSTALL_LIBEXECDIR})
        packaged = packaged || canonical == QFileInfo(QString::fromUtf8(dir)).canonicalFilePath();
    w.installed = packaged || !QFileInfo(w.executableDir).isWritable();
    // GenericDataLocation follows $XDG_DATA_HOME and falls back to
    // ~/.local/share as the XDG rules say.
    w.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return w;
}

bool make(const QString &dir, QString *why)
{
    const QString target = QDir::cleanPath(QDir(dir).absolutePath());
    // The missing folders, outermost first.
    QStringList missing;
    for (QString d = target; !QFileInfo::exists(d); d = QFileInfo(d).path()) {
        missing.prepend(d);
        if (QFileInfo(d).path() == d)
            break;
    }
    for (const QString &d : missing) {
        if (::mkdir(QFile::encodeName(d).constData(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = QStringLiteral("cannot create %1: %2").arg(d, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Whatever the umask took away, the owner keeps every right.
        ::chmod(QFile::encodeName(d).constData(), 0700);
    }
    if (!QFileInfo(target).isDir()) {
        if (why)
            *why = QStringLiteral("%1 is not a folder").arg(target);
        return false;
    }
    return true;
}

QString sharedDataDir()
{
    return asFolder(QString::fromUtf8(HY_INSTALL_DATADIR));
}

} // namespace hy::program_folder
