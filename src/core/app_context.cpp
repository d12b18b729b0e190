/*
 * Out-of-line parts of AppContext: the default constructor with a SystemClock, the fatal end for a
 * device asked for before it was set, and the database handle and paths, taken from Database and
 * the program-folder helpers.
 */
#include "app_context.h"

#include "database.h"
#include "program_folder.h"

namespace hy {

AppContext::AppContext() : AppContext(std::make_shared<SystemClock>()) {}

AppContext::AppContext(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

void AppContext::missingDevice(const char *what)
{
    // qFatal ends the process, which is what the [[noreturn]] declaration requires.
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
    return program_folder::choose(program_folder::ofThisProcess());
}

} // namespace hy
