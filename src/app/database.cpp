#include "database.h"

#include "chinese_collation.h"
#include "sql_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace hy {

namespace {

void bindAll(QSqlQuery &q, Binds binds)
{
    for (const auto &[name, value] : binds)
        q.bindValue(name, value);
}

} // namespace

bool Database::looksLikeDatabase(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Both the 16-byte header and a size of at least 512 bytes are required; a file shorter than
    // 16 bytes reads short and fails the comparison.
    const QByteArray head = f.read(16);
    return f.size() >= 512 && head == QByteArray("SQLite format 3\0", 16);
}

void Database::applyPragmas(QSqlDatabase &db)
{
    QSqlQuery q(db);
    for (const char *p : {"PRAGMA busy_timeout=3000", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                          "PRAGMA foreign_keys=OFF"}) {
        if (!q.exec(QString::fromLatin1(p)))
            throw DbError(sqlErrorText(q.lastError()));
    }
}

namespace {

// Proves that the file is a readable database that nobody else holds, before
// anything is written to it: the schema must be readable, and a write lock
// must be obtainable within the busy timeout (in WAL mode another process's
// open write transaction does not stop readers, so reading alone would let
// the till start on a file it cannot change).
void probe(QSqlDatabase &db)
{
    QSqlQuery q(db);
    auto run = [&q](const char *sql) {
        if (!q.exec(QString::fromLatin1(sql)))
            throw DbError(sqlErrorText(q.lastError()));
    };
    run("PRAGMA busy_timeout=3000");
    run("SELECT count(*) FROM sqlite_master");
    // finish ends the SELECT so no statement is still open when BEGIN IMMEDIATE runs.
    q.finish();
    // BEGIN IMMEDIATE takes the write lock without writing anything, and ROLLBACK releases it at
    // once.
    run("BEGIN IMMEDIATE");
    run("ROLLBACK");
}

} // namespace

bool Database::open(const QString &path, QString *error, const QString &name, const QString &password)
{
    auto fail = [&](const QString &why) {
        // close removes the connection if addDatabase created it, so a failed open leaves no named
        // connection behind.
        close(name);
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在: ") + path);
    if (!looksLikeDatabase(path))
        return fail(QStringLiteral("不是有效的数据库文件: ") + path);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            why = sqlErrorText(db.lastError());
        } else {
            try {
                probe(db);
                applyPragmas(db);
                registerChineseCollation(db);
            } catch (const DbError &e) {
                why = e.text();
            }
        }
    }
    if (!why.isEmpty())
        return fail(why);
    return true;
}

void Database::close(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // Released before removeDatabase for the same reason as in open.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Database::get(const QString &name)
{
    // false returns the connection without opening it; the handle is invalid if the name was never
    // added.
    return QSqlDatabase::database(name, false);
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, Binds binds)
{
    QSqlQuery q(db);
    // Forward-only, so the results can be walked once with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(sqlErrorText(q.lastError()));
    bindAll(q, binds);
    if (!q.exec())
        throw DbError(sqlErrorText(q.lastError()));
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(sqlErrorText(q.lastError()));
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        throw DbError(sqlErrorText(q.lastError()));
    return q;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, Binds binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction()) {
        // A transaction left open by an earlier handler is committed first.
        m_db.commit();
        // If this second begin also fails, the error is thrown and m_active stays false.
        if (!m_db.transaction())
            throw DbError(sqlErrorText(m_db.lastError()));
    }
    m_active = true;
}

Transaction::~Transaction()
{
    // Runs whenever the object goes out of scope uncommitted, including during exception
    // unwinding.
    if (m_active)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    if (!m_db.commit()) {
        // The error text is read before rollback, which could replace lastError.
        const QString why = sqlErrorText(m_db.lastError());
        m_db.rollback();
        m_active = false;
        throw DbError(why);
    }
    m_active = false;
}

void Transaction::rollback()
{
    if (m_active)
        m_db.rollback();
    m_active = false;
}

} // namespace hy
