#include "data_module.h"

#include "database.h"
#include "settings.h"
#include "text_format.h"

namespace hy {

DataModule::~DataModule()
{
    Database::close();
}

bool DataModule::create(QString *settingsError)
{
    m_connectFailed = false;
    Database::close();
    if (!Database::open(m_ctx.databasePath(), &m_connectError, Database::connectionName(),
                        m_ctx.config().databasePassword)) {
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
