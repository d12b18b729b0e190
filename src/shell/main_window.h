#pragma once

#include "cards/card_lookup.h"
#include "core/app_context.h"
#include "core/prompter.h"
#include "core/shop_info.h"
#include "main_commands.h"
#include "widgets/window_prompter.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace hy {

class CardReader;
class CallerId;

// The hub of the till: title and picture, the menus and tool buttons
// filtered by the operator's purviews, the quick card lookup "卡资料速查",
// and the status bar with the operator, the time and the support line. It
// drives the context's card reader and caller-ID box: both are opened when
// the window is first shown; the reader is closed on the confirmed exit.
class TfrmVIPMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmVIPMain(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmVIPMain() override;

    // One tick of the status timer: shop texts, time, support line, work area.
    void refreshStatus();
    // One tick of the caller-ID timer: a new caller's number goes into "联系电话:".
    void pollCallerId();
    // One tick of the contactless timer (card kind "M1卡" only).
    void pollContactlessCard();

    // Runs a command (see mainCommands()) as if its menu item, tool button
    // or key was chosen; purview tests apply. False for an unknown id.
    bool runCommand(const QString &id);
    // Whether the operator can choose the command at all: its menu item or
    // tool button is shown, or it has a key.
    bool canChoose(const QString &id) const;
    // Replaces the window of a command (an empty opener: no window).
    void setWindowOpener(const QString &id, WindowOpener opener);
    // Replaces the member window of "修改" (empty: none).
    void setMemberEditor(MemberEditor editor);

    QToolButton *toolButton(const QString &id) const;
    QMenu *topMenu(const QString &caption) const;
    QAction *menuItem(const QString &id) const;
    bool contactlessPolling() const { return m_cardTimer.isActive(); }

signals:
    void exitConfirmed();
    // A command was asked for (menu, tool button or key), before any test.
    void commandTriggered(const QString &id);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showDevices();
    void buildTopPanel();
    void buildClientPanel();
    void buildLookupGroup();
    void buildStatusBar();
    void buildMenus();
    void buildKeys();
    void applyPurviews();
    void updateCommandStates();
    const MainCommand *command(const QString &id) const;
    bool commandAvailable(const MainCommand &c) const;
    void openWindow(const MainCommand &c);
    void withPollingPaused(const std::function<void()> &run);
    void firstShowing();

    void readShopTexts(bool reportErrors);
    void applyShopTexts();
    void centreTitle();
    void updateWorkArea();

    void lockScreen();
    void openHelpFile();
    void openHomePage();
    void chooseSkin(int index);
    void applySkinColours();

    void lookUp(CardLookup::By by, QLineEdit *field);
    void showPanel(const CardPanel &panel);
    void colourField(QWidget *field, TextColour colour);
    void saveNotes();
    void readOrModify();
    void printCardInfo();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    CardReader &m_reader;
    CallerId &m_callerId;
    CardLookup m_lookup;

    QString m_baseSupportText; // config.ini, read once
    ShopInfo m_shop;
    QString m_calculator;
    QString m_textEditor;
    bool m_helpEnabled = false;

    QWidget *m_topPanel = nullptr;
    QLabel *m_topPicture = nullptr;
    QHash<QString, QToolButton *> m_buttons; // by command id
    QLabel *m_client = nullptr;              // client panel, draws the background picture
    QLabel *m_title = nullptr;

    QGroupBox *m_lookupGroup = nullptr;
    QLineEdit *m_fedtCardNo = nullptr;
    QLineEdit *m_fedtBalance = nullptr;
    QLineEdit *m_fedtType = nullptr;
    QLineEdit *m_fedtName = nullptr;
    QLineEdit *m_fedtIdentity = nullptr;
    QLineEdit *m_fedtState = nullptr;
    QLineEdit *m_fedtPoints = nullptr;
    QLineEdit *m_fedtBirthday = nullptr;
    QLineEdit *m_fedtTelephone = nullptr;
    QLineEdit *m_fedtExpiry = nullptr;
    QPlainTextEdit *m_fedtNotes = nullptr;
    QLabel *m_photo = nullptr;
    QPushButton *m_fbtnRead = nullptr;
    QPushButton *m_fbtnPrint = nullptr;
    MemberEditor m_memberEditor;

    QLabel *m_operatorPanel = nullptr;
    QLabel *m_timePanel = nullptr;
    QLabel *m_supportPanel = nullptr;
    QLabel *m_devicePanel = nullptr; // the reader and caller-ID box in use

    std::vector<MainCommand> m_commands; // this window's copy of mainCommands()
    QHash<QString, QMenu *> m_menus;     // by caption
    QHash<QString, QAction *> m_items;   // by command id

    QTimer m_statusTimer;
    QTimer m_callerIdTimer;
    QTimer m_cardTimer;
    bool m_cardTickBusy = false;
    bool m_shownOnce = false;
    bool m_asking = false;
    bool m_exitConfirmed = false;
};

} // namespace hy
