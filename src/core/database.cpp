#include "database.h"

#include "chinese_collation.h"
#include "sql_text.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    const QByteArray head = f.read(16);
    return f.size() >= 512 && head == QByteArray("SQLite format 3\0", 16);
}

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

DbFileCheck fault(DbFileFault f, const QString &what, const QString &path)
{
    return {f, what + QStringLiteral("：") + shownPath(path)};
}

// The engine's primary result code of a failed statement or open.
int engineCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

DbFileCheck classify(const QSqlError &e, const QString &path)
{
    switch (engineCode(e)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return fault(DbFileFault::Busy, QStringLiteral("数据库文件正被其他程序占用"), path);
    case SQLITE_READONLY:
        return fault(DbFileFault::ReadOnly, QStringLiteral("数据库文件是只读的"), path);
    case SQLITE_NOTADB:
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    case SQLITE_CORRUPT:
        return fault(DbFileFault::Damaged, QStringLiteral("数据库文件已损坏"), path);
    default:
        return fault(DbFileFault::Damaged,
                     QStringLiteral("数据库文件已损坏或无法读取(") + sqlErrorText(e) + QLatin1Char(')'), path);
    }
}

// The tables whose absence marks a database of another program.
const QStringList &signatureTables()
{
    static const QStringList t = {QStringLiteral("Users"),        QStringLiteral("CardInfo"),
                                  QStringLiteral("CustomerInfo"), QStringLiteral("RebateInfo"),
                                  QStringLiteral("OpLog"),        QStringLiteral("sysSet")};
    return t;
}

// Reads the file on a read-only connection: the integrity check, then the
// tables. A read-only connection to a WAL file makes its "-wal" and "-shm"
// companions when they are missing; those it made are taken away again.
DbFileCheck readCheck(const QString &path, DbCheckLevel level)
{
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    const bool hadWal = QFileInfo::exists(wal);
    const bool hadShm = QFileInfo::exists(shm);
    static int serial = 0;
    const QString name = QStringLiteral("hy-check-%1").arg(++serial);
    DbFileCheck result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            result = classify(db.lastError(), path);
        } else {
            QSqlQuery q(db);
            // A file about to replace the live data gets the full check; the
            // till's own file at each start the structural one, which reads
            // every page but leaves out the index contents (1.4 s against
            // 0.5 s on a 40 MB shop; a large shop would wait many seconds
            // at every start).
            const QString check = level == DbCheckLevel::Replacement ? QStringLiteral("PRAGMA integrity_check(1)")
                                                                     : QStringLiteral("PRAGMA quick_check(1)");
            if (!q.exec(check)) {
                result = classify(q.lastError(), path);
            } else if (!q.next() || q.value(0).toString() != QStringLiteral("ok")) {
                result = fault(DbFileFault::Damaged, QStringLiteral("数据库文件已损坏"), path);
            } else if (!q.exec(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type='table'"))) {
                result = classify(q.lastError(), path);
            } else {
                QSet<QString> present;
                while (q.next())
                    present.insert(q.value(0).toString());
                QStringList missingSignature;
                for (const QString &t : signatureTables())
                    if (!present.contains(t.toLower()))
                        missingSignature << t;
                QStringList missing;
                for (const QString &t : schema::tableNames())
                    if (!present.contains(t.toLower()))
                        missing << t;
                if (!missingSignature.isEmpty())
                    result = fault(DbFileFault::Foreign, QStringLiteral("不是本系统的数据库文件"), path);
                else if (level == DbCheckLevel::Replacement && !missing.isEmpty())
                    result = fault(DbFileFault::Incomplete,
                                   QStringLiteral("数据库文件缺少数据表(") + missing.join(QLatin1Char(',')) +
                                       QLatin1Char(')'),
                                   path);
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!hadWal && QFileInfo::exists(wal) && QFileInfo(wal).size() == 0) {
        QFile::remove(wal);
        if (!hadShm)
            QFile::remove(shm);
    }
    return result;
}

} // namespace

DbFileCheck Database::check(const QString &path, DbCheckLevel level)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return fault(DbFileFault::Missing, QStringLiteral("数据库文件不存在"), path);
    if (!fi.isFile())
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    if (fi.size() == 0)
        return fault(DbFileFault::Empty, QStringLiteral("数据库文件是空文件"), path);
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fault(DbFileFault::Damaged, QStringLiteral("数据库文件无法读取"), path);
    }
    if (!looksLikeDatabase(path))
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    if (level == DbCheckLevel::Live) {
        // The engine writes the file and makes its journal beside it.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return fault(DbFileFault::ReadOnly, QStringLiteral("数据库文件是只读的"), path);
        const QString folder = fi.absolutePath();
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return fault(DbFileFault::ReadOnly, QStringLiteral("数据库文件所在的文件夹是只读的"), folder);
    }
    return readCheck(path, level);
}

bool Database::open(const QString &path, QString *error, const QString &name, const QString &password)
{
    auto fail = [&](const QString &why) {
        close(name);
        if (error)
            *error = why;
        return false;
    };
    const DbFileCheck checked = check(path, DbCheckLevel::Live);
    if (!checked.ok())
        return fail(checked.reason);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            why = classify(db.lastError(), path).reason;
        } else {
            // A write lock must be obtainable within the busy timeout: in WAL
            // mode another process's open write transaction does not stop
            // readers, so reading alone would let the till start on a file
            // it cannot change. Only then come the pragmas.
            QSqlQuery q(db);
            for (const char *sql : {"BEGIN IMMEDIATE", "ROLLBACK", "PRAGMA busy_timeout=3000",
                                    "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF"}) {
                if (!q.exec(QString::fromLatin1(sql))) {
                    why = classify(q.lastError(), path).reason;
                    break;
                }
            }
            if (why.isEmpty()) {
                try {
                    registerChineseCollation(db);
                } catch (const DbError &e) {
                    why = e.text();
                }
            }
        }
    }
    if (!why.isEmpty())
        return fail(why);
    return true;
}

namespace {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

QString engineText(sqlite3 *db, int rc)
{
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}

// Copies every page of `from` into `to` in one step; a reader or writer
// elsewhere holding a lock is waited for a few seconds.
int copyPages(sqlite3 *to, sqlite3 *from, QString *error)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        *error = engineText(to, sqlite3_errcode(to));
        return sqlite3_errcode(to);
    }
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 60; ++attempt) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(50);
    }
    const int finished = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        rc = finished;
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + engineText(to, rc) + QLatin1Char(')');
    return rc;
}

} // namespace

bool Database::backupTo(const QSqlDatabase &db, const QString &target, QString *error)
{
    QString why;
    sqlite3 *source = handleOf(db);
    if (!source) {
        *error = QStringLiteral("数据库未连接");
        return false;
    }
    const QByteArray file = QFile::encodeName(target);
    // Made here, exclusively: an existing file is never replaced.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        if (e == EEXIST)
            *error = QStringLiteral("文件已存在：") + shownPath(target);
        else if (e == ENOENT)
            *error = QStringLiteral("文件夹不存在：") + shownPath(QFileInfo(target).absolutePath());
        else
            *error = QString::fromLocal8Bit(std::strerror(e)) + QStringLiteral("：") + shownPath(target);
        return false;
    }
    ::close(fd);
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = copyPages(copy, source, &why);
    else
        why = engineText(copy, rc);
    if (rc == SQLITE_OK) {
        // The copy carries the live file's WAL mark; a backup stands alone.
        char *msg = nullptr;
        rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &msg);
        if (rc != SQLITE_OK)
            why = QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
    }
    const int closed = sqlite3_close(copy);
    if (closed != SQLITE_OK && rc == SQLITE_OK) {
        rc = closed;
        why = QString::fromUtf8(sqlite3_errstr(closed));
    }
    if (rc != SQLITE_OK) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(target + QString::fromLatin1(suffix));
        *error = why;
        return false;
    }
    return true;
}

bool Database::restoreFrom(const QSqlDatabase &db, const QString &source, QString *error)
{
    sqlite3 *live = handleOf(db);
    if (!live) {
        *error = QStringLiteral("数据库未连接");
        return false;
    }
    sqlite3 *from = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    QString why;
    if (rc == SQLITE_OK)
        rc = copyPages(live, from, &why);
    else
        why = engineText(from, rc);
    sqlite3_close(from);
    if (rc != SQLITE_OK) {
        *error = why;
        return false;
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

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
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
            throw DbError(sqlErrorText(m_db.lastError()));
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
