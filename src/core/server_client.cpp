/*
 * Reaches libpq's transaction-status and cancel functions through the copy of the library that
 * Qt's PostgreSQL driver has already loaded, found once per process by name. connectionOf takes
 * the PGconn out of the driver's handle. serverInTransaction and ServerCanceller use the library
 * only when it and the connection are both found. Otherwise the first asks the server, and the
 * canceller stays empty and refuses to cancel.
 */
#include "server_client.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <dlfcn.h>
#include <libpq-fe.h>

namespace hy {

namespace {

// The library's functions, when the driver has loaded it.
struct Client {
    decltype(&PQtransactionStatus) transactionStatus = nullptr;
    decltype(&PQgetCancel) getCancel = nullptr;
    decltype(&PQcancel) cancel = nullptr;
    decltype(&PQfreeCancel) freeCancel = nullptr;

    bool complete() const { return transactionStatus && getCancel && cancel && freeCancel; }
};

const Client &client()
{
    static const Client c = [] {
        Client found;
        // RTLD_NOLOAD returns a handle only when the library is already in the process; it never
        // loads it.
        void *lib = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            return found;
        found.transactionStatus = reinterpret_cast<decltype(&PQtransactionStatus)>(dlsym(lib, "PQtransactionStatus"));
        found.getCancel = reinterpret_cast<decltype(&PQgetCancel)>(dlsym(lib, "PQgetCancel"));
        found.cancel = reinterpret_cast<decltype(&PQcancel)>(dlsym(lib, "PQcancel"));
        found.freeCancel = reinterpret_cast<decltype(&PQfreeCancel)>(dlsym(lib, "PQfreeCancel"));
        // All four or none: a partial set counts as none, so callers need only check complete().
        return found.complete() ? found : Client();
    }();
    return c;
}

PGconn *connectionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands the connection out under the struct's own name.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

} // namespace

bool serverInTransaction(const QSqlDatabase &db)
{
    // Only PQTRANS_IDLE counts as outside; the active, open, failed and unknown states all count
    // as inside.
    if (PGconn *conn = connectionOf(db); conn && client().complete())
        return client().transactionStatus(conn) != PQTRANS_IDLE;
    // A transaction's first statement starts when the transaction does.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT statement_timestamp() <> transaction_timestamp()")) || !q.next())
        return true;
    return q.value(0).toBool();
}

ServerCanceller::ServerCanceller(const QSqlDatabase &db)
{
    if (PGconn *conn = connectionOf(db); conn && client().complete())
        m_cancel = client().getCancel(conn);
}

ServerCanceller::~ServerCanceller()
{
    if (m_cancel)
        client().freeCancel(static_cast<PGcancel *>(m_cancel));
}

bool ServerCanceller::cancel()
{
    if (!m_cancel)
        return false;
    char why[256];
    // PQcancel returns 1 when the request was sent; the error text it writes into `why` is
    // dropped.
    return client().cancel(static_cast<PGcancel *>(m_cancel), why, sizeof why) == 1;
}

} // namespace hy
