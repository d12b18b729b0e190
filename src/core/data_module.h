#pragma once

#include "app_context.h"

#include <QString>

namespace hy {

// The start-up steps before the login: open the shared connection, mark
// expired cards, load the settings. Mirrors what the till does each start.
class DataModule {
public:
    explicit DataModule(AppContext &ctx) : m_ctx(ctx) {}
    ~DataModule();

    // Opens the database of ctx.programDir, then sweeps and loads settings.
    // Returns false (connectFailed) when the file cannot be opened; then
    // neither the sweep nor the settings load runs. `settingsError` receives
    // the text of a failed settings load (start-up goes on after showing it).
    bool create(QString *settingsError = nullptr);
    bool connectFailed() const { return m_connectFailed; }
    QString connectError() const { return m_connectError; }

    static QString connectFailedMessage() { return QStringLiteral("连接数据库失败,请检查系统配置文件(config.ini)。"); }
    // The message shown when the database cannot be opened: the message
    // above, then on a line of its own what is wrong with which file.
    QString connectFailedText() const { return connectFailedMessage() + QLatin1Char('\n') + m_connectError; }

private:
    AppContext &m_ctx;
    bool m_connectFailed = false;
    QString m_connectError;
};

// Marks every card of an existing card type whose expiry has passed as
// "已过期", whatever its state, in one transaction. A failure rolls back
// silently. Returns the number of cards changed (-1 on failure).
int SweepExpiredCards(const AppContext &ctx);

} // namespace hy
