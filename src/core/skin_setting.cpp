/*
 * Keeps the look index in SysParameters row "ysb". storeSkin clamps the index before writing, so
 * whatever it writes, storedSkin reads back unchanged.
 */
#include "skin_setting.h"

#include "settings.h"

namespace hy::skin {

namespace {

QString name()
{
    return QStringLiteral("ysb");
}

} // namespace

int storedSkin(const QSqlDatabase &db)
{
    bool ok = false;
    const int index = settings::sysParam(db, name()).trimmed().toInt(&ok);
    return ok && index >= 0 && index < count ? index : 0;
}

void storeSkin(const QSqlDatabase &db, int index)
{
    // Clamped: 9 is stored as 7, -1 as 0.
    settings::setSysParam(db, name(), QString::number(qBound(0, index, count - 1)));
}

} // namespace hy::skin
