/*
 * Runs single-row read queries on a worker thread that has its own read-only SQLite connection.
 * start replaces any pending request, completing it as 已取消 and interrupting any statement in
 * progress. The worker takes one request at a time, binds the named values, steps once and returns
 * only the first row's columns or the engine's error. Callers either wait on the returned job or
 * pass an answered callback, which runs on the worker thread after the result is stored. The
 * connection opens on the first request and closes when the destructor stops and joins the thread.
 */
#include "background_read.h"

#include "chinese_collation.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

namespace hy {

namespace {

int bindText(sqlite3_stmt *st, int index, const QString &text)
{
    // utf8 dies on return, so SQLITE_TRANSIENT makes SQLite copy the bytes first.
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Binds a value as the program's SQLite connection would: numbers as
// numbers, dates as ISO text, anything else as text.
int bindValue(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    // Bool and every signed or small integer type are bound through toLongLong.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return sqlite3_bind_int64(st, index, static_cast<sqlite3_int64>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        return bindText(st, index, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QDate:
        return bindText(st, index, v.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return bindText(st, index, v.toTime().toString(Qt::ISODateWithMs));
    default:
        return bindText(st, index, v.toString());
    }
}

} // namespace

BackgroundReadResult BackgroundReadJob::wait()
{
    std::unique_lock lock(mutex);
    // Blocks until complete() sets finished, whether it is called by the worker or by cancel.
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
    // The worker starts here and runs until the destructor sets m_stop.
    m_thread = std::thread([this] { run(); });
}

BackgroundRead::~BackgroundRead()
{
    {
        std::lock_guard lock(m_mutex);
        // m_stop is set first so the worker exits on its next wake instead of taking another job;
        // cancel then drops any pending job and interrupts any running statement.
        m_stop = true;
    }
    cancel();
    m_cv.notify_all();
    m_thread.join();
}

bool BackgroundRead::canRead(const QString &path)
{
    // ":memory:" and "file:" names are refused because the worker opens the path as a plain file
    // name without URI handling.
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:")) &&
           QFile::exists(path);
}

void BackgroundReadJob::complete(BackgroundReadResult r)
{
    {
        std::lock_guard lock(mutex);
        // Both result and finished are set under the lock, so a waiter woken by notify sees both.
        result = std::move(r);
        finished = true;
    }
    cv.notify_all();
}

std::shared_ptr<BackgroundRead::Job> BackgroundRead::start(const QString &sql, const QVariantMap &binds,
                                                           std::function<void()> answered)
{
    auto job = std::make_shared<Job>();
    job->sql = sql;
    job->binds = binds;
    // Cancelling first leaves at most one pending request after each start, and it also interrupts
    // a statement already running.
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
        // Resetting after the move keeps m_next empty whatever state the move left it in.
        dropped = std::move(m_next);
        m_next.reset();
        m_nextAnswered = nullptr;
        // Under the lock the reading thread cannot pick up a new request, so
        // only the statement of an older one is interrupted.
        if (sqlite3 *h = m_handle.load())
            sqlite3_interrupt(h);
    }
    // Completed after m_mutex is released, because the job has its own mutex. A dropped job's
    // answered callback is discarded, not called.
    if (dropped)
        dropped->complete({{}, QStringLiteral("已取消")});
}

void BackgroundRead::run()
{
    sqlite3 *db = nullptr;
    QString openError;
    // Opens on first use and keeps the handle. A failed open leaves db null so the next request
    // tries again, with openError holding the latest reason.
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
        // Same 3000 ms busy timeout as the main connection.
        sqlite3_busy_timeout(db, 3000);
        try {
            registerChineseCollation(db);
        } catch (const std::exception &) {
            // Only statements that sort in pinyin order need it; they
            // report the missing collation themselves.
        }
        return db;
    };

    for (;;) {
        std::shared_ptr<Job> job;
        std::function<void()> answered;
        {
            std::unique_lock lock(m_mutex);
            // m_stop is checked first, so a job pending at shutdown is not run; the destructor's
            // cancel completes it instead.
            m_cv.wait(lock, [this] { return m_stop || m_next; });
            if (m_stop)
                break;
            job = std::move(m_next);
            m_next.reset();
            answered = std::move(m_nextAnswered);
            m_nextAnswered = nullptr;
        }
        Result result;
        if (sqlite3 *h = connection()) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = job->sql.toUtf8();
            // Published before prepare so cancel can interrupt this statement; cleared again after
            // finalize.
            m_handle.store(h);
            int rc = sqlite3_prepare_v2(h, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
            for (auto it = job->binds.cbegin(); rc == SQLITE_OK && it != job->binds.cend(); ++it) {
                // Keys must carry the prefix written in the SQL, e.g. ":id"; a key the statement
                // does not use gets index 0 and is skipped.
                const int index = sqlite3_bind_parameter_index(st, it.key().toUtf8().constData());
                if (index > 0)
                    rc = bindValue(st, index, it.value());
            }
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(st);
                // Only the first row is read, and later rows are never stepped.
                if (rc == SQLITE_ROW) {
                    for (int c = 0; c < sqlite3_column_count(st); ++c) {
                        switch (sqlite3_column_type(st, c)) {
                        case SQLITE_INTEGER:
                            result.values << static_cast<qlonglong>(sqlite3_column_int64(st, c));
                            break;
                        case SQLITE_FLOAT:
                            result.values << sqlite3_column_double(st, c);
                            break;
                        case SQLITE_NULL:
                            result.values << QVariant();
                            break;
                        // Text and blob columns both come back as UTF-8 text.
                        default:
                            result.values
                                << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                     sqlite3_column_bytes(st, c));
                        }
                    }
                    // Both a row and no row count as success; an empty values list means there was
                    // no row.
                    rc = SQLITE_OK;
                } else if (rc == SQLITE_DONE) {
                    rc = SQLITE_OK;
                }
            }
            if (rc != SQLITE_OK)
                result.error = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(st);
            m_handle.store(nullptr);
        } else {
            result.error = openError;
        }
        // Completed before the callback, so answered can already read the job's result.
        job->complete(std::move(result));
        if (answered)
            answered();
    }
    // db is null when no open ever succeeded, which sqlite3_close accepts.
    sqlite3_close(db);
}

} // namespace hy
