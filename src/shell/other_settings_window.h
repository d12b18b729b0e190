#pragma once

#include "widgets/message_box_prompter.h"

#include <QDialog>

class QTabWidget;

namespace hy {

class AppContext;
class GeneralSettingsPage;
class PickListPage;
class ReceiptSettingsPage;
class SmsSettingsPage;
class UpgradeRulesPage;

// "其它信息设置": receipts, upgrade rules, reminders and checkout options,
// and the look-up lists of the goods windows, one tab each. Showing the
// window and every change of tab reads the shown tab afresh.
class Tfrmsettx : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsettx(AppContext &ctx, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    ReceiptSettingsPage *receiptPage() const { return m_receipt; }
    UpgradeRulesPage *upgradePage() const { return m_upgrade; }
    GeneralSettingsPage *generalPage() const { return m_general; }
    SmsSettingsPage *smsPage() const { return m_sms; }

    // The tab the window opens on: "短信设置".
    static int openingTab() { return 4; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadTab(int index);

    AppContext &m_ctx;
    MessageBoxPrompter m_prompter;
    QTabWidget *m_tabs = nullptr;
    ReceiptSettingsPage *m_receipt = nullptr;
    UpgradeRulesPage *m_upgrade = nullptr;
    GeneralSettingsPage *m_general = nullptr;
    SmsSettingsPage *m_sms = nullptr;
    QList<PickListPage *> m_lists;
};

// The main window's "其它设置": opens the window modally.
void openOtherSettings(AppContext &ctx, QWidget *parent);

} // namespace hy
