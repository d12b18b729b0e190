#include "database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace hy {

namespace {

QString errorText(const QSqlError &e)
{
    QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("数据库错误") : t;
}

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
    const QByteArray head = f.read(16);
    return f.size() >= 512 && head == QByteArray("SQLite format 3\0", 16);
}

void Database::applyPragmas(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // The busy timeout comes first so that a file held by another process
    // reports "locked" after a short wait rather than at once.
    for (const char *p : {"PRAGMA busy_timeout=3000", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                          "PRAGMA foreign_keys=OFF"}) {
        if (!q.exec(QString::fromLatin1(p)))
            throw DbError(errorText(q.lastError()));
    }
}

bool Database::open(const QString &path, QString *error, const QString &name)
{
    auto fail = [&](const QString &why) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在: ") + path);
    if (!looksLikeDatabase(path))
        return fail(QStringLiteral("不是有效的数据库文件: ") + path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open())
            return fail(errorText(db.lastError()));
        try {
            applyPragmas(db);
            // Reading the schema proves the file is a readable database and
            // that no other process holds it locked.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                throw DbError(errorText(q.lastError()));
        } catch (const DbError &e) {
            return fail(e.text());
        }
    }
    return true;
}

void Database::close(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Database::get(const QString &name)
{
    return QSqlDatabase::database(name, false);
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, Binds binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()));
    bindAll(q, binds);
    if (!q.exec())
        throw DbError(errorText(q.lastError()));
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()));
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        throw DbError(errorText(q.lastError()));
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
        if (!m_db.transaction())
            throw DbError(errorText(m_db.lastError()));
    }
    m_active = true;
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    if (!m_db.commit()) {
        const QString why = errorText(m_db.lastError());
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
