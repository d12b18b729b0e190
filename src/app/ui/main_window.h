#pragma once

#include "app/app_context.h"
#include "app/prompter.h"
#include "app/shop_info.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

class QAction;
class QLabel;
class QToolButton;

namespace hy {

// The hub of the till: title and picture, tool buttons, status bar with the
// operator, the time and the support line. Closing it (any way) asks first
// and logs the exit.
class TfrmVIPMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmVIPMain(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmVIPMain() override;

    // One tick of the status timer: shop texts, time, support line, work area.
    void refreshStatus();

    QToolButton *toolButton(const QString &caption) const;

signals:
    void exitConfirmed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopPanel();
    void buildClientPanel();
    void buildStatusBar();
    void buildCommands();
    void buildMenus();
    void applyPurviews();

    void readShopTexts(bool reportErrors);
    void applyShopTexts();
    void centreTitle();
    void updateWorkArea();
    int systemMenuBarHeight() const;

    void lockScreen();

    AppContext &m_ctx;
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter = nullptr;

    QString m_baseSupportText; // config.ini, read once
    ShopInfo m_shop;

    QWidget *m_topPanel = nullptr;
    QLabel *m_topPicture = nullptr;
    QList<QToolButton *> m_toolButtons;
    QLabel *m_client = nullptr; // client panel, draws the background picture
    QLabel *m_title = nullptr;
    QWidget *m_lookupGroup = nullptr; // quick lookup group, not built yet

    QLabel *m_operatorPanel = nullptr;
    QLabel *m_timePanel = nullptr;
    QLabel *m_supportPanel = nullptr;

    QAction *m_lockAction = nullptr;
    QAction *m_exitAction = nullptr;

    QTimer m_statusTimer;
    bool m_asking = false;
    bool m_exitConfirmed = false;
};

} // namespace hy
