#pragma once

#include "server_client.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace hy {

// The answer to one background read.
struct BackgroundReadResult {
    QVariantList values; // the first row, empty when there is none
    QString error;       // "" on success
};

// One request of a BackgroundRead; shared with the thread that answers it.
class BackgroundReadJob {
public:
    // Blocks until the answer is there.
    BackgroundReadResult wait();
    bool done() const;
    const QString &statement() const { return sql; }

private:
    friend class BackgroundRead;
    void complete(BackgroundReadResult r);
    QString sql;
    QVariantMap binds;
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    BackgroundReadResult result;
};

// Reads the first row of one statement on a read-only connection of its own
// in a thread of its own, so that a slow aggregate over a whole history
// (a list's footer sums) never holds up the window. It sees what is
// committed in the database file, or on the server. A newer request takes
// the place of one not yet answered: the running statement is interrupted.
class BackgroundRead {
public:
    using Result = BackgroundReadResult;
    using Job = BackgroundReadJob;

    // Reads the database file at `databasePath`.
    explicit BackgroundRead(QString databasePath);
    // Reads the server database the connection named `connection` is open
    // on, on a session of its own.
    struct Server {
        QString connection;
    };
    explicit BackgroundRead(Server server);
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead &) = delete;
    BackgroundRead &operator=(const BackgroundRead &) = delete;

    // True when `path` is a database file another connection can open (not
    // an in-memory database).
    static bool canRead(const QString &path);

    // Asks for the first row of `sql`. `answered` is called in the reading
    // thread once the job is finished (not for a job that was superseded
    // before it ran; such a job finishes with an error).
    std::shared_ptr<Job> start(const QString &sql, const QVariantMap &binds, std::function<void()> answered);

    // Drops any request not yet answered and interrupts the running one.
    void cancel();

private:
    void run();
    void runOnServer();
    // The next request and what to call once it is answered; false when the
    // reading thread is to stop.
    bool nextJob(std::shared_ptr<Job> &job, std::function<void()> &answered);

    const QString m_path;                   // the file, or the server connection, it reads
    ServerCanceller *m_canceller = nullptr; // the server statement while one runs
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::shared_ptr<Job> m_next;
    std::function<void()> m_nextAnswered;
    bool m_stop = false;
    std::atomic<sqlite3 *> m_handle{nullptr}; // the reading connection while a statement runs
    std::thread m_thread;
};

} // namespace hy
