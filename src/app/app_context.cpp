/*
 * Implements the context's constructors and device setters. Each setter replaces a null argument
 * with a default object, so the reader, caller-id and spooler members are never null after
 * construction. db and databasePath lead to the shared Database connection and its file under the
 * program folder.
 */
#include "app_context.h"

#include "database.h"
#include "devices/caller_id.h"
#include "devices/card_reader.h"
#include "devices/print_spooler.h"

#include <QCoreApplication>
#include <QDir>

namespace hy {

AppContext::AppContext() : AppContext(std::make_shared<SystemClock>()) {}

AppContext::AppContext(std::shared_ptr<Clock> clock) : m_clock(std::move(clock))
{
    setReader(nullptr);
    setCallerId(nullptr);
    setSpooler(nullptr);
}

void AppContext::setReader(std::shared_ptr<CardReader> reader)
{
    m_reader = reader ? std::move(reader) : std::make_shared<CardReader>();
}

void AppContext::setCallerId(std::shared_ptr<CallerId> callerId)
{
    m_callerId = callerId ? std::move(callerId) : std::make_shared<CallerId>();
}

void AppContext::setSpooler(std::shared_ptr<PrintSpooler> spooler)
{
    m_spooler = spooler ? std::move(spooler) : std::make_shared<NoPrintSpooler>();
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
    // HUIYUAN_HOME wins when it is non-empty. cleanPath drops any trailing slash, so one is added
    // back afterwards; e.g. "/opt/app/./bin/" becomes "/opt/app/bin/".
    QString dir = qEnvironmentVariable("HUIYUAN_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace hy
