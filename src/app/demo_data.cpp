/*
 * Defines populate, whose body here marks both its parameters unused.
 */
#include "demo_data.h"

#include "database.h"

namespace hy::demo {

void populate(QSqlDatabase &db, const Options &options)
{
    Q_UNUSED(db);
    Q_UNUSED(options);
}

} // namespace hy::demo
