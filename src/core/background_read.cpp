/*
 * Runs one statement at a time on a worker thread that has its own connection: a read-only SQLite
 * file, or a separate session on a server. The only request slot is m_next, which holds at most
 * one waiting job. start() fills it, and cancel() empties it and interrupts whatever statement is
 * running, through m_handle or m_canceller. The worker takes jobs from nextJob(), completes each
 * one, and then calls its callback. The destructor sets m_stop, cancels, and joins, so the thread
 * exits even while a long statement is running.
 */
#include "background_read.h"

#include "chinese_collation.h"
#include "database.h"
#include "db_error.h"
#include "sqlite_cursor.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace hy {

BackgroundReadResult BackgroundReadJob::wait()
{
    std::unique_lock lock(mutex);
    // The predicate guards against spurious wakeups. The result is returned as a copy, so wait()
    // can be called more than once.
    cv.wait(lock, [this] { return finished; });
    return result;
}

bool BackgroundReadJob::done() const
{
    std::lock_guard lock(mutex);
    return finished;
}

BackgroundRead::BackgroundRead(QString databasePath) : m_path(std::move(databasePath))
{
    // m_thread is the last member declared, so every other member is constructed before run()
    // touches it.
    m_thread = std::thread([this] { run(); });
}

BackgroundRead::BackgroundRead(Server server) : m_path(std::move(server.connection))
{
    m_thread = std::thread([this] { runOnServer(); });
}

BackgroundRead::~BackgroundRead()
{
    {
        std::lock_guard lock(m_mutex);
        // m_stop is set under the lock so that nextJob() sees it. cancel() then interrupts any
        // running statement, so join() does not wait for a slow aggregate to finish.
        m_stop = true;
    }
    cancel();
    m_cv.notify_all();
    m_thread.join();
}

bool BackgroundRead::canRead(const QString &path)
{
    // Only a plain path to an existing file passes. A second connection to ":memory:" or to a
    // "file:" URI would not open this same data.
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:")) &&
           QFile::exists(path);
}

void BackgroundReadJob::complete(BackgroundReadResult r)
{
    {
        std::lock_guard lock(mutex);
        result = std::move(r);
        finished = true;
    }
    // Waiters are notified after the lock is released, so they do not wake only to block on it
    // again.
    cv.notify_all();
}

std::shared_ptr<BackgroundRead::Job> BackgroundRead::start(const QString &sql, const QVariantMap &binds,
                                                           std::function<void()> answered)
{
    auto job = std::make_shared<Job>();
    job->sql = sql;
    job->binds = binds;
    // The older waiting job finishes as cancelled. A job that is already running is interrupted,
    // but it still completes with SQLite's error, and its callback still runs.
    cancel();
    {
        std::lock_guard lock(m_mutex);
        m_next = job;
        m_nextAnswered = std::move(answered);
    }
    m_cv.notify_all();
    return job;
}

void BackgroundRead::cancel()
{
    std::shared_ptr<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped = std::move(m_next);
        m_next.reset();
        m_nextAnswered = nullptr;
        // Under the lock the reading thread cannot pick up a new request, so
        // only the statement of an older one is interrupted.
        if (sqlite3 *h = m_handle.load())
            sqlite3_interrupt(h);
        if (m_canceller)
            m_canceller->cancel();
    }
    // The dropped job is completed outside m_mutex, and its callback is not called.
    if (dropped)
        dropped->complete({{}, QStringLiteral("已取消")});
}

void BackgroundRead::run()
{
    sqlite3 *db = nullptr;
    QString openError;
    // The connection opens lazily on the first job. If the open fails, db stays null and openError
    // is kept, so the next job tries to open again.
    auto connection = [&]() -> sqlite3 * {
        if (db)
            return db;
        const QByteArray file = QFile::encodeName(m_path);
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            openError = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            db = nullptr;
            return nullptr;
        }
        // The statement waits up to 3000 ms for a writer's lock before it fails as busy.
        sqlite3_busy_timeout(db, 3000);
        try {
            registerChineseCollation(db);
        } catch (const std::exception &) {
            // Only statements that sort in pinyin order need it; they
            // report the missing collation themselves.
        }
        return db;
    };

    std::shared_ptr<Job> job;
    std::function<void()> answered;
    while (nextJob(job, answered)) {
        Result result;
        if (sqlite3 *h = connection()) {
            // The handle is published only while a statement runs, so an interrupt cannot reach a
            // later statement.
            m_handle.store(h);
            try {
                SqliteCursor cursor;
                cursor.open(h, job->sql, job->binds);
                if (!cursor.next(result.values))
                    result.error = cursor.error();
            } catch (const DbError &e) {
                result.error = e.text();
            }
            m_handle.store(nullptr);
        } else {
            result.error = openError;
        }
        // The job is completed before the callback runs, so the callback can call wait() without
        // blocking.
        job->complete(std::move(result));
        if (answered)
            answered();
    }
    // sqlite3_close accepts null, which covers a connection that never opened.
    sqlite3_close(db);
}

bool BackgroundRead::nextJob(std::shared_ptr<Job> &job, std::function<void()> &answered)
{
    std::unique_lock lock(m_mutex);
    // A stop takes precedence over a waiting job, which is then never run.
    m_cv.wait(lock, [this] { return m_stop || m_next; });
    if (m_stop)
        return false;
    job = std::move(m_next);
    m_next.reset();
    answered = std::move(m_nextAnswered);
    m_nextAnswered = nullptr;
    return true;
}

void BackgroundRead::runOnServer()
{
    static std::atomic<quint64> counter{0};
    // The counter is shared by all instances, so the names are unique: two readers on connection
    // "x" get "x/sums1" and "x/sums2".
    const QString name = m_path + QStringLiteral("/sums%1").arg(++counter);
    bool opened = false;
    QString openError;
    std::shared_ptr<Job> job;
    std::function<void()> answered;
    while (nextJob(job, answered)) {
        Result result;
        if (!opened)
            opened = Database::openServerSession(m_path, name, &openError);
        if (opened) {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            // The canceller lives on this thread's stack, so it is cleared under the lock before
            // it goes out of scope.
            ServerCanceller canceller(db);
            {
                std::lock_guard lock(m_mutex);
                m_canceller = &canceller;
            }
            try {
                QSqlQuery q = exec(db, job->sql, job->binds);
                // Only the first row is read, and an empty result leaves values empty.
                if (q.next()) {
                    for (int i = 0; i < q.record().count(); ++i)
                        result.values << q.value(i);
                }
            } catch (const DbError &e) {
                result.error = e.text();
            }
            {
                std::lock_guard lock(m_mutex);
                m_canceller = nullptr;
            }
        } else {
            result.error = openError;
        }
        job->complete(std::move(result));
        if (answered)
            answered();
    }
    if (opened)
        Database::close(name);
}

} // namespace hy
