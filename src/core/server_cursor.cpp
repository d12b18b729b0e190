#include "server_cursor.h"

#include "database.h"
#include "db_error.h"
#include "sql_text.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace hy {

namespace {

// A decimal that is a whole number comes as one, as a file gives the whole
// amounts and counts it keeps (a million shows as "1000000", not "1e+06").
QVariant fileValue(const QVariant &v)
{
    if (v.typeId() != QMetaType::Double || v.isNull())
        return v;
    const double d = v.toDouble();
    constexpr double exact = 9007199254740992.0; // 2^53
    if (d == std::floor(d) && std::fabs(d) < exact)
        return static_cast<qlonglong>(d);
    return v;
}

constexpr int kLargestBatch = 8192;

} // namespace

ServerCursor::~ServerCursor()
{
    close();
}

void ServerCursor::open(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds, int batch)
{
    close();
    static std::atomic<quint64> counter{0};
    const QString name = QStringLiteral("hy_rows_%1").arg(++counter);
    // Held past the end of the transaction it is made in: the server keeps
    // the result and hands it out a batch at a time.
    exec(db, QStringLiteral("DECLARE ") + name + QStringLiteral(" NO SCROLL CURSOR WITH HOLD FOR ") + sql, binds);
    m_db = db;
    m_name = name;
    m_batch = batch > 0 ? batch : 1;
    m_atEnd = false;
    m_error.clear();
    if (!fetch()) {
        const QString why = m_error;
        close();
        throw DbError(why);
    }
}

bool ServerCursor::fetch()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("FETCH FORWARD %1 FROM ").arg(m_batch) + m_name)) {
        m_error = sqlErrorText(q.lastError());
        return false;
    }
    const QSqlRecord rec = q.record();
    if (m_fields.isEmpty()) {
        for (int i = 0; i < rec.count(); ++i) {
            m_fields << rec.fieldName(i);
            m_types << rec.field(i).metaType();
        }
    }
    const int n = rec.count();
    int read = 0;
    // The whole batch is read before anything else runs on the connection.
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << fileValue(q.value(i));
        m_rows.push_back(std::move(row));
        ++read;
    }
    if (q.lastError().isValid()) {
        m_error = sqlErrorText(q.lastError());
        return false;
    }
    if (read < m_batch)
        m_atEnd = true;
    // The first batch comes small, to show the first rows soon; the rest
    // come in bigger ones, as each costs a round trip.
    m_batch = std::min(m_batch * 4, kLargestBatch);
    return true;
}

bool ServerCursor::next(QVariantList &row)
{
    row.clear();
    if (m_rows.empty()) {
        if (!isOpen() || m_atEnd || !fetch() || m_rows.empty())
            return false;
    }
    row = std::move(m_rows.front());
    m_rows.pop_front();
    return true;
}

void ServerCursor::close()
{
    if (isOpen() && m_db.isOpen()) {
        // A cursor already gone with a rolled-back transaction is no fault.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("CLOSE ") + m_name);
    }
    m_name.clear();
    m_rows.clear();
    m_fields.clear();
    m_types.clear();
    m_atEnd = false;
}

} // namespace hy
