#include "server_cursor.h"

#include "database.h"
#include "db_error.h"
#include "server_client.h"
#include "sql_text.h"

#include <QHash>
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
// Reading sessions kept open for the next list, per window connection.
constexpr int kIdleSessions = 2;

// The reading sessions of this thread (a connection serves the thread that
// opened it).
struct Sessions {
    QHash<QString, QStringList> idle;    // window connection -> its idle sessions
    QHash<QString, QString> ownerOf;     // session -> its window connection
    QHash<QString, ServerCursor *> busy; // session -> the cursor reading on it
};

Sessions &sessions()
{
    thread_local Sessions s;
    return s;
}

void dropSession(const QString &name)
{
    sessions().ownerOf.remove(name);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// An idle session of `db`'s, or a new one; "" when the server refuses it.
QString takeSession(const QSqlDatabase &db)
{
    Sessions &s = sessions();
    const QString owner = db.connectionName();
    QStringList &idle = s.idle[owner];
    while (!idle.isEmpty()) {
        const QString name = idle.takeLast();
        if (QSqlDatabase::database(name, false).isOpen())
            return name;
        dropSession(name);
    }
    static std::atomic<quint64> counter{0};
    const QString name = owner + QStringLiteral("/list%1").arg(++counter);
    if (!Database::openServerSession(owner, name, nullptr))
        return {};
    s.ownerOf.insert(name, owner);
    return name;
}

// Ends the session's transaction (and the cursor with it) and keeps the
// session for the next list, unless it failed or enough are kept. A kept
// session waits in the next read-only transaction, begun with the end of
// this one (one round trip less for the next list). Until a statement runs
// in it, such a transaction holds no lock and no snapshot.
void giveBack(const QString &name)
{
    Sessions &s = sessions();
    s.busy.remove(name);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    QSqlQuery q(db);
    const QString owner = s.ownerOf.value(name);
    QStringList &idle = s.idle[owner];
    if (db.isOpen() && idle.size() < kIdleSessions && !owner.isEmpty() && q.exec(QStringLiteral("COMMIT AND CHAIN"))) {
        idle << name;
        return;
    }
    q = QSqlQuery();
    db = QSqlDatabase();
    dropSession(name);
}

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
    m_batch = batch > 0 ? batch : 1;
    m_atEnd = false;
    m_error.clear();
    if (!serverInTransaction(db))
        m_session = takeSession(db);
    if (!m_session.isEmpty()) {
        QSqlDatabase session = QSqlDatabase::database(m_session, false);
        sessions().busy.insert(m_session, this);
        try {
            if (!serverInTransaction(session))
                exec(session, QStringLiteral("BEGIN READ ONLY"));
            exec(session, QStringLiteral("DECLARE ") + name + QStringLiteral(" NO SCROLL CURSOR FOR ") + sql, binds);
            m_db = session;
        } catch (const DbError &) {
            // A table only the window's connection sees (or a fault, which
            // that connection then reports).
            giveBack(m_session);
            m_session.clear();
        }
    }
    if (m_session.isEmpty()) {
        // Held past the end of the transaction it is made in: the server
        // keeps the result and hands it out a batch at a time.
        exec(db, QStringLiteral("DECLARE ") + name + QStringLiteral(" NO SCROLL CURSOR WITH HOLD FOR ") + sql, binds);
        m_db = db;
    }
    m_name = name;
    if (!fetch()) {
        const QString why = m_error;
        close();
        throw DbError(why);
    }
}

bool ServerCursor::fetch()
{
    // The batch comes whole, in one answer.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("FETCH FORWARD %1 FROM ").arg(m_batch) + m_name)) {
        m_error = sqlErrorText(q.lastError());
        return false;
    }
    return take(q);
}

bool ServerCursor::take(QSqlQuery &q)
{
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
    // A session whose rows are all read is free for the next list.
    if (m_atEnd && !m_session.isEmpty()) {
        m_db = QSqlDatabase();
        giveBack(m_session);
        m_session.clear();
    }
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
    if (!m_session.isEmpty()) {
        m_db = QSqlDatabase();
        giveBack(m_session);
        m_session.clear();
    } else if (isOpen() && m_db.isOpen()) {
        // A cursor already gone with a rolled-back transaction is no fault.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("CLOSE ") + m_name);
    }
    m_db = QSqlDatabase();
    m_name.clear();
    m_rows.clear();
    m_fields.clear();
    m_types.clear();
    m_atEnd = false;
}

void ServerCursor::interrupt()
{
    // The rows already read stay; the rest are not to be had.
    m_db = QSqlDatabase();
    m_session.clear();
    m_name.clear();
    m_atEnd = true;
    m_error = QStringLiteral("列表未读完：数据库连接已关闭，请重新查询。");
}

void ServerCursor::endSessions(const QString &connection)
{
    Sessions &s = sessions();
    const QStringList idle = s.idle.take(connection);
    for (const QString &name : idle)
        dropSession(name);
    const QStringList all = s.ownerOf.keys(connection);
    for (const QString &name : all) {
        if (ServerCursor *reading = s.busy.take(name))
            reading->interrupt();
        dropSession(name);
    }
}

} // namespace hy
