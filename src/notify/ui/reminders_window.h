#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "notify/reminders.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace hy {

class QueryTableModel;

// "提醒信息": birthdays, low balances, expiring cards, low stock and
// anniversaries, each on its tab; from the member tabs a text message goes
// to the chosen member.
class TfrmCX_tx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCX_tx(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmCX_tx() override;

    QTabWidget *tabs() const { return m_tabs; }
    QueryTableModel *model(ReminderTab tab) const;
    QTableView *grid(ReminderTab tab) const;
    // The tab's condition box (a QLineEdit, or the QDateEdit of the expiry tab).
    QWidget *conditionBox(ReminderTab tab) const;
    QLineEdit *messageBox(ReminderTab tab) const;
    QPushButton *sendButton(ReminderTab tab) const;
    QCheckBox *noAutoOpenBox() const { return m_noAutoOpen; }

    // Loads `tab` with the stored thresholds.
    void loadTab(ReminderTab tab);
    // "统计(&T)": the current tab with the value of its condition box.
    void count();
    // The send button of `tab`.
    void send(ReminderTab tab);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Page {
        QueryTableModel *model = nullptr;
        QTableView *grid = nullptr;
        QWidget *condition = nullptr;
        QLineEdit *message = nullptr;
        QPushButton *send = nullptr;
    };
    void buildPage(ReminderTab tab, const QString &title, const QString &conditionCaption, QWidget *condition,
                   const QString &sendCaption, const QString &note = {});
    void run(ReminderTab tab, const QueryTableModel::Query &query);
    ReminderTab currentTab() const;
    void exportCurrent();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QTabWidget *m_tabs = nullptr;
    std::array<Page, 5> m_pages{};
    QLineEdit *m_days = nullptr;
    QLineEdit *m_balance = nullptr;
    QDateEdit *m_expiry = nullptr;
    QLineEdit *m_stock = nullptr;
    QLineEdit *m_anniversary = nullptr;
    QCheckBox *m_noAutoOpen = nullptr;
    bool m_shownOnce = false;
};

// The main window's "信息提醒表" (modal), and the window opened at start-up
// when the setting asks for it (without waiting; it frees itself on close).
void openReminders(AppContext &ctx, QWidget *parent);
void showRemindersAtStart(AppContext &ctx, QWidget *parent);

} // namespace hy
