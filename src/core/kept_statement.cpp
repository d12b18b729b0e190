#include "kept_statement.h"

#include "sql_text.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>

#include <map>
#include <memory>

struct sqlite3_stmt;

namespace hy {

namespace {

struct Slot {
    QSqlQuery query;
    bool busy = false;
};

// The statements kept on one connection, with the driver they were prepared
// on: a connection removed and added again under its name has a new one.
struct Connection {
    QPointer<QSqlDriver> driver;
    std::map<QString, std::unique_ptr<Slot>> statements;
};

thread_local std::map<QString, Connection> kept;

// Closing a connection finalizes its statements; such a statement is
// prepared again.
bool stillPrepared(const QSqlQuery &q)
{
    const QSqlResult *r = q.result();
    if (!r)
        return false;
    const QVariant h = r->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return false;
    return *static_cast<sqlite3_stmt *const *>(h.constData()) != nullptr;
}

void prepare(QSqlQuery &q, const QString &sql)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(sqlErrorText(q.lastError()));
}

void run(QSqlQuery &q, Binds binds)
{
    for (const auto &[name, value] : binds)
        q.bindValue(name, value);
    if (!q.exec())
        throw DbError(sqlErrorText(q.lastError()));
}

Slot *slotFor(const QSqlDatabase &db, const QString &sql)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    Connection &c = kept[db.connectionName()];
    if (c.driver != db.driver()) {
        c.statements.clear();
        c.driver = db.driver();
        // Forget connections whose driver has gone.
        for (auto it = kept.begin(); it != kept.end();) {
            if (it->second.driver.isNull())
                it = kept.erase(it);
            else
                ++it;
        }
    }
    Connection &live = kept[db.connectionName()];
    std::unique_ptr<Slot> &slot = live.statements[sql];
    if (!slot)
        slot = std::make_unique<Slot>();
    return slot.get();
}

} // namespace

KeptQuery::KeptQuery(QSqlQuery *query, bool *busy, QSqlQuery owned) : m_busy(busy), m_owned(std::move(owned))
{
    m_query = query ? query : &m_owned;
}

KeptQuery::KeptQuery(KeptQuery &&other) noexcept : m_busy(other.m_busy), m_owned(std::move(other.m_owned))
{
    m_query = other.m_query == &other.m_owned ? &m_owned : other.m_query;
    other.m_query = nullptr;
    other.m_busy = nullptr;
}

KeptQuery::~KeptQuery()
{
    if (m_query && m_busy) {
        m_query->finish();
        *m_busy = false;
    }
}

KeptQuery execKept(const QSqlDatabase &db, const QString &sql, Binds binds)
{
    Slot *slot = slotFor(db, sql);
    if (!slot || slot->busy) {
        // Not kept, or in use further up: a statement of its own.
        QSqlQuery q(db);
        runQuery(q, db, sql, binds);
        return KeptQuery(nullptr, nullptr, std::move(q));
    }
    if (!stillPrepared(slot->query)) {
        slot->query = QSqlQuery(db);
        try {
            prepare(slot->query, sql);
        } catch (const DbError &) {
            slot->query = QSqlQuery();
            throw;
        }
    }
    slot->busy = true;
    KeptQuery k(&slot->query, &slot->busy, QSqlQuery());
    run(slot->query, binds);
    return k;
}

} // namespace hy
