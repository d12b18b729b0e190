#include "shop_lock.h"

#include "database.h"
#include "server_schema.h"

#include <map>

namespace hy {

namespace {

// Advisory lock keys of this system on the server.
constexpr int kShopKey = 0x48590001;    // the whole shop (one key)
constexpr int kPendingKey = 0x48590002; // pending sales (with the sale number)
// Advisory locks belong to a database; the lock table shows those of all.
const QString kThisDatabase = QStringLiteral("(SELECT oid FROM pg_database WHERE datname=current_database())");

QString otherTills(const QSqlDatabase &db)
{
    const qlonglong n = scalar(db, QStringLiteral("SELECT count(DISTINCT pid) FROM pg_locks WHERE locktype='advisory'"
                                                  " AND classid=0 AND objid=%1 AND objsubid=1 AND granted"
                                                  " AND pid<>pg_backend_pid() AND database=%2")
                                       .arg(kShopKey)
                                       .arg(kThisDatabase))
                            .toLongLong();
    return n > 0 ? QStringLiteral("另有%1台收银机连接着数据库，请先退出其他收银机再执行此操作。").arg(n)
                 : QStringLiteral("另一台收银机正在执行独占数据库的操作，请稍后再试。");
}

} // namespace

ShopLock::ShopLock(QSqlDatabase db) : m_db(std::move(db))
{
    if (!isServer(m_db)) {
        m_held = true;
        return;
    }
    try {
        m_locked = scalar(m_db, QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(kShopKey)).toBool();
        m_held = m_locked;
        if (!m_held)
            m_error = otherTills(m_db);
    } catch (const DbError &e) {
        m_error = e.text();
    }
}

ShopLock::~ShopLock()
{
    if (!m_locked)
        return;
    try {
        exec(m_db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kShopKey));
    } catch (const DbError &) {
        // The session's end lets it go.
    }
}

bool ShopLock::shareForSession(const QSqlDatabase &db, QString *error)
{
    if (!isServer(db))
        return true;
    if (scalar(db, QStringLiteral("SELECT pg_try_advisory_lock_shared(%1)").arg(kShopKey)).toBool())
        return true;
    if (error)
        *error = QStringLiteral("另一台收银机正在执行独占数据库的操作(恢复、初始化或盘点确认)，请稍后再连接。");
    return false;
}

namespace {

// Sales settled or dropped whose lock the session still holds, per
// connection: they are let go with the next sale's lock, in its statement,
// so that a sale costs the server no round trip of its own for them.
thread_local std::map<QString, QList<qint64>> settledSales;
constexpr qsizetype kMostKept = 16;

QString unlocks(const QList<qint64> &sales)
{
    QString out;
    for (const qint64 sale : sales)
        out += QStringLiteral(", pg_advisory_unlock(%1, %2)").arg(kPendingKey).arg(sale);
    return out;
}

} // namespace

void holdPendingSale(const QSqlDatabase &db, qint64 sale)
{
    if (!isServer(db))
        return;
    QList<qint64> &done = settledSales[db.connectionName()];
    exec(db, QStringLiteral("SELECT pg_advisory_lock(%1, :s)").arg(kPendingKey) + unlocks(done),
         {{QStringLiteral(":s"), sale}});
    done.clear();
}

void releasePendingSale(const QSqlDatabase &db, qint64 sale)
{
    if (!isServer(db))
        return;
    QList<qint64> &done = settledSales[db.connectionName()];
    done << sale;
    if (done.size() < kMostKept)
        return;
    exec(db, QStringLiteral("SELECT true") + unlocks(done));
    done.clear();
}

QString notHeldByAnotherTill(const QSqlDatabase &db, const QString &column)
{
    if (!isServer(db))
        return {};
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM pg_locks WHERE locktype='advisory' AND classid=%1"
                          " AND objid::bigint=%2 AND objsubid=2 AND granted AND pid<>pg_backend_pid() AND database=%3)")
        .arg(kPendingKey)
        .arg(column, kThisDatabase);
}

QString forUpdate(const QSqlDatabase &db)
{
    return isServer(db) ? QStringLiteral(" FOR UPDATE") : QString();
}

} // namespace hy
