#include "data_module.h"

#include "background_read.h"
#include "database.h"
#include "settings.h"
#include "text_format.h"

#include <QDir>
#include <QFileInfo>

#include <future>

namespace hy {

DataModule::DataModule(AppContext &ctx) : m_ctx(ctx) {}

DataModule::~DataModule()
{
    // A check cut short by the end of the program found nothing.
    m_stopping->store(true);
    m_fullCheck.reset();
    Database::close();
}

void DataModule::startFullCheck(std::function<void(const QString &fault)> done)
{
    // A server checks its own pages; the file is this program's to check.
    if (m_ctx.config().database.isServer())
        return;
    const QString path = m_ctx.databasePath();
    m_fullCheck = std::make_unique<BackgroundRead>(path);
    // The answer may come before start() has returned the job.
    auto promise = std::make_shared<std::promise<std::shared_ptr<BackgroundReadJob>>>();
    std::shared_future<std::shared_ptr<BackgroundReadJob>> job = promise->get_future().share();
    promise->set_value(
        m_fullCheck->start(QStringLiteral("PRAGMA integrity_check(1)"), {}, [job, path, done, stopping = m_stopping] {
            const BackgroundReadResult r = job.get()->wait();
            if (stopping->load())
                return;
            QString fault;
            if (!r.error.isEmpty())
                fault = r.error;
            else if (r.values.value(0).toString() != QStringLiteral("ok"))
                fault = r.values.value(0).toString();
            done(fault.isEmpty() ? QString()
                                 : QStringLiteral("数据库文件已损坏(") + fault + QStringLiteral(")：") +
                                       QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        }));
}

QString DataModule::fullCheckWarning(const QString &fault)
{
    return QStringLiteral("数据库文件检查未通过，请尽快从备份恢复或请技术人员处理。\n") + fault;
}

bool DataModule::create(QString *settingsError)
{
    m_connectFailed = false;
    Database::close();
    const Config &config = m_ctx.config();
    const bool opened = config.database.isServer()
                            ? Database::openServer(config.database, m_ctx.programDir, &m_connectError)
                            : Database::open(m_ctx.databasePath(), &m_connectError, Database::connectionName(),
                                             config.databasePassword);
    if (!opened) {
        m_connectFailed = true;
        return false;
    }
    SweepExpiredCards(m_ctx);
    const QString err = LoadSettings(m_ctx);
    if (settingsError)
        *settingsError = err;
    return true;
}

int SweepExpiredCards(const AppContext &ctx)
{
    QSqlDatabase db = ctx.db();
    try {
        Transaction tx(db);
        QSqlQuery q = exec(db,
                           // datetime() reads every stored form alike: a bare date
                           // (midnight), "YYYY-MM-DD HH:MM:SS", and the ISO form with
                           // "T" and milliseconds that a bound QDateTime produces. An
                           // empty or unreadable date gives NULL and never expires.
                           // Each of these forms starts with its date, so the text
                           // bound below tomorrow's date lets the index on Kyxq pick
                           // the candidates.
                           QStringLiteral("UPDATE CardInfo SET CardState=:CardState"
                                          " WHERE Kyxq < :tomorrow AND datetime(Kyxq) < datetime(:now)"
                                          " AND CardType IN (SELECT CardType FROM RebateInfo)"),
                           {{QStringLiteral(":CardState"), QStringLiteral("已过期")},
                            {QStringLiteral(":tomorrow"), fmt::date(ctx.now().date().addDays(1))},
                            {QStringLiteral(":now"), fmt::dbDateTime(ctx.now())}});
        const int changed = q.numRowsAffected();
        tx.commit();
        return changed;
    } catch (const DbError &) {
        return -1;
    }
}

} // namespace hy
