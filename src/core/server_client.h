#pragma once

#include <QSqlDatabase>

#include <memory>

namespace hy {

// What the client library under Qt's server driver can tell or do for a
// server connection without a round trip: it is asked directly, as the
// driver has loaded it. Nothing is linked; without the library these fall
// back as each says.

// True when the server connection `db` is inside a transaction it began (or
// when that cannot be told): what it wrote is not yet for other sessions to
// see. Without the library the server is asked.
bool serverInTransaction(const QSqlDatabase &db);

// Stops the statement running on one server connection, from any thread.
// Made on the connection's own thread before the statement starts.
class ServerCanceller {
public:
    explicit ServerCanceller(const QSqlDatabase &db);
    ~ServerCanceller();
    ServerCanceller(const ServerCanceller &) = delete;
    ServerCanceller &operator=(const ServerCanceller &) = delete;

    // Asks the server to stop the statement; false when it cannot be asked.
    bool cancel();

private:
    void *m_cancel = nullptr;
};

} // namespace hy
