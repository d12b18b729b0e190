/*
 * Reads query results row by row through the SQLite C interface when the Qt connection wraps an
 * open SQLite handle, and through QSqlQuery otherwise. A SqliteCursor owns one prepared statement:
 * open() prepares it, binds the values and records the column names, step() or next() advances,
 * value() converts the current row, and close() finalizes. open() and the destructor also call
 * close(). A failure while preparing throws DbError at once. A failure while stepping only ends
 * the rows and is kept in error(), which readRows turns into a DbError after its loop.
 */
#include "sqlite_cursor.h"

#include "database.h"
#include "db_error.h"
#include "sql_text.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace hy {

namespace {

int bindText(sqlite3_stmt *st, int index, const QString &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local UTF-8 buffer may be freed when
    // this returns.
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Binds a value as the program's SQL layer does: numbers as numbers, dates
// as ISO text, anything else as text.
int bindValue(sqlite3_stmt *st, int index, const QVariant &v)
{
    // An invalid QVariant and a null one of any type both bind SQL NULL.
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return sqlite3_bind_int64(st, index, static_cast<sqlite3_int64>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        return bindText(st, index, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QDate:
        return bindText(st, index, v.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return bindText(st, index, v.toTime().toString(Qt::ISODateWithMs));
    default:
        return bindText(st, index, v.toString());
    }
}

QString engineError(sqlite3 *db)
{
    // Falls back to the generic wording when there is no connection or SQLite gives an empty
    // message.
    const char *msg = db ? sqlite3_errmsg(db) : nullptr;
    return msg && *msg ? QString::fromUtf8(msg) : QStringLiteral("数据库错误");
}

} // namespace

SqliteCursor::~SqliteCursor()
{
    close();
}

sqlite3 *SqliteCursor::handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The type name is checked before the cast, because the driver hands its handle back inside an
    // untyped QVariant.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void SqliteCursor::open(sqlite3 *db, const QString &sql, const QVariantMap &binds)
{
    // Finalizes any statement left from an earlier open, so one cursor can be opened again and
    // again.
    close();
    m_error.clear();
    if (!db)
        throw DbError(QStringLiteral("数据库未连接"));
    m_db = db;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr);
    for (auto it = binds.cbegin(); rc == SQLITE_OK && it != binds.cend(); ++it) {
        // Keys must carry their prefix (":name"), because SQLite looks parameters up by their full
        // name. Index 0 means the statement has no such parameter. Binding stops at the first
        // failure.
        const int index = sqlite3_bind_parameter_index(m_stmt, it.key().toUtf8().constData());
        if (index > 0)
            rc = bindValue(m_stmt, index, it.value());
    }
    // A successful prepare with a null statement means the text held no statement, such as an
    // empty string or only a comment. The message is taken before close(), because finalizing is
    // itself an API call that can replace it.
    if (rc != SQLITE_OK || !m_stmt) {
        const QString why = rc != SQLITE_OK ? engineError(db) : QStringLiteral("空的查询语句");
        close();
        throw DbError(why);
    }
    const int n = sqlite3_column_count(m_stmt);
    for (int c = 0; c < n; ++c)
        m_fields << QString::fromUtf8(sqlite3_column_name(m_stmt, c));
}

bool SqliteCursor::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW) {
        // SQLITE_DONE is a normal end and leaves error() empty; any other code stores the engine's
        // message.
        if (rc != SQLITE_DONE)
            m_error = engineError(m_db);
        return false;
    }
    return true;
}

QVariant SqliteCursor::value(int c) const
{
    // The storage type of the current row's value decides the QVariant type, so one column can
    // give different types on different rows.
    switch (sqlite3_column_type(m_stmt, c)) {
    case SQLITE_INTEGER:
        return static_cast<qlonglong>(sqlite3_column_int64(m_stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, c);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, c)), sqlite3_column_bytes(m_stmt, c));
    default:
        // Text is read before its byte count, so the count is that of the UTF-8 form.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c)),
                                 sqlite3_column_bytes(m_stmt, c));
    }
}

bool SqliteCursor::next(QVariantList &row)
{
    row.clear();
    if (!step())
        return false;
    const int n = static_cast<int>(m_fields.size());
    row.reserve(n);
    for (int c = 0; c < n; ++c)
        row << value(c);
    return true;
}

void SqliteCursor::close()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    // close() does not clear error(); only open() does, so the message stays readable after close.
    m_stmt = nullptr;
    m_db = nullptr;
    m_fields.clear();
}

std::vector<QVariantList> readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds,
                                   QStringList *fields)
{
    std::vector<QVariantList> rows;
    QVariantList row;
    if (sqlite3 *handle = SqliteCursor::handleOf(db)) {
        SqliteCursor cursor;
        cursor.open(handle, sql, binds);
        if (fields)
            *fields = cursor.fields();
        // One `row` buffer is reused for every row, and each push_back stores a copy of its
        // current contents.
        while (cursor.next(row))
            rows.push_back(row);
        // Checked only after the loop, because next() returns false both at the end and on
        // failure.
        if (!cursor.error().isEmpty())
            throw DbError(cursor.error());
        return rows;
    }
    QSqlQuery q = exec(db, sql, binds);
    const QSqlRecord rec = q.record();
    if (fields) {
        fields->clear();
        for (int i = 0; i < rec.count(); ++i)
            *fields << rec.fieldName(i);
    }
    while (q.next()) {
        row.clear();
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        rows.push_back(row);
    }
    if (q.lastError().isValid())
        throw DbError(sqlErrorText(q.lastError()));
    return rows;
}

} // namespace hy
