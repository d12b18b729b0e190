#include "app_context.h"

#include "database.h"

#include "devices/no_sms_library.h"

#include <QCoreApplication>
#include <QDir>

namespace hy {

AppContext::AppContext() : AppContext(std::make_shared<SystemClock>()) {}

AppContext::AppContext(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock)), m_smsLibrary(std::make_shared<NoSmsLibrary>())
{
}

void AppContext::setSmsLibrary(std::shared_ptr<SmsLibrary> library)
{
    m_smsLibrary = library ? std::move(library) : std::make_shared<NoSmsLibrary>();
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
