#pragma once

#include "app_context.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace hy {

class BackgroundRead;

// The start-up steps before the login: open the shared connection, mark
// expired cards, load the settings. Mirrors what the till does each start.
class DataModule {
public:
    explicit DataModule(AppContext &ctx);
    ~DataModule();

    // Opens the database of ctx.programDir, then sweeps and loads settings.
    // Returns false (connectFailed) when the file cannot be opened; then
    // neither the sweep nor the settings load runs. `settingsError` receives
    // the text of a failed settings load (start-up goes on after showing it).
    bool create(QString *settingsError = nullptr);
    bool connectFailed() const { return m_connectFailed; }
    QString connectError() const { return m_connectError; }

    // The full check of the open database (every page and index entry), run
    // on a read-only connection in a thread of its own so that the till
    // starts without reading the whole file. `done` is called in that thread
    // with "" when the file is sound, else with what is wrong and where.
    void startFullCheck(std::function<void(const QString &fault)> done);
    // The warning shown for a fault the full check found.
    static QString fullCheckWarning(const QString &fault);

    static QString connectFailedMessage() { return QStringLiteral("连接数据库失败,请检查系统配置文件(config.ini)。"); }
    // The message shown when the database cannot be opened: the message
    // above, then on a line of its own what is wrong with which file.
    QString connectFailedText() const { return connectFailedMessage() + QLatin1Char('\n') + m_connectError; }

private:
    AppContext &m_ctx;
    bool m_connectFailed = false;
    QString m_connectError;
    std::unique_ptr<BackgroundRead> m_fullCheck;
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
};

// Marks every card of an existing card type whose expiry has passed as
// "已过期", whatever its state, in one transaction. A failure rolls back
// silently. Returns the number of cards changed (-1 on failure).
int SweepExpiredCards(const AppContext &ctx);

} // namespace hy
