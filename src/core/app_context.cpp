#include "app_context.h"

#include "database.h"

#include <QCoreApplication>
#include <QDir>

namespace hy {

AppContext::AppContext() : AppContext(std::make_shared<SystemClock>()) {}

AppContext::AppContext(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

void AppContext::missingDevice(const char *what)
{
    qFatal("the context has no %s: give it its devices (useNoDevices) before the first operation", what);
}

QSqlDatabase AppContext::db() const
{
    return Database::get();
}

QString AppContext::databasePath() const
{
    return path(Database::relativePath());
}

QString AppContext::defaultProgramDir()
{
    QString dir = qEnvironmentVariable("HUIYUAN_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace hy
