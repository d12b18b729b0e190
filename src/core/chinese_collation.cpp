#include "chinese_collation.h"

#include "db_error.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace hy {

namespace {

const char kCollationName[] = "hy_zh";

// The collator of the Chinese (China) locale with the settings text has
// always been sorted with in the lists: canonical equivalence on, case and
// accents significant, digits compared one by one, punctuation counted.
UCollator *openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = ucol_open("zh_CN", &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(c, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(c);
        return nullptr;
    }
    return c;
}

int compareUtf8(void *collator, int lengthA, const void *a, int lengthB, const void *b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator *>(collator), static_cast<const char *>(a),
                                                lengthA, static_cast<const char *>(b), lengthB, &status);
    if (U_FAILURE(status)) {
        // Malformed text: byte order keeps the sort total.
        const int n = std::min(lengthA, lengthB);
        const int c = n > 0 ? std::memcmp(a, b, static_cast<size_t>(n)) : 0;
        return c != 0 ? c : lengthA - lengthB;
    }
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

void closeCollator(void *collator)
{
    ucol_close(static_cast<UCollator *>(collator));
}

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

} // namespace

void registerChineseCollation(const QSqlDatabase &db)
{
    if (!isSqlite(db))
        return;
    const QVariant handle = db.driver()->handle();
    sqlite3 *connection = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        connection = *static_cast<sqlite3 *const *>(handle.constData());
    registerChineseCollation(connection);
}

void registerChineseCollation(sqlite3 *connection)
{
    if (!connection)
        throw DbError(QStringLiteral("数据库连接未打开"));
    UCollator *collator = openCollator();
    if (!collator)
        throw DbError(QStringLiteral("无法建立中文排序规则"));
    // SQLite owns the collator from here and closes it with the connection.
    const int rc =
        sqlite3_create_collation_v2(connection, kCollationName, SQLITE_UTF8, collator, compareUtf8, closeCollator);
    if (rc != SQLITE_OK) {
        ucol_close(collator);
        throw DbError(QString::fromUtf8(sqlite3_errstr(rc)));
    }
}

QString chineseOrder(const QSqlDatabase &db, const QString &expression)
{
    if (isSqlite(db))
        return expression + QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
    // A server database holds the same ICU rules under the same name.
    return expression + QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
}

} // namespace hy
