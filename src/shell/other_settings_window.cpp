/*
 * Tfrmsettx is a modal dialog that gathers the settings pages as tabs: receipts, upgrade rules,
 * general settings, SMS, and one pick-list page for each entry of PickLists::all(). A page's data
 * is loaded only when needed: on a programmatic show for the current tab, and again whenever the
 * current tab changes. Saving the receipt page accepts the dialog, and the general page's exit
 * request rejects it. openOtherSettings builds the dialog and runs it modally.
 */
#include "other_settings_window.h"

#include "core/app_context.h"
#include "notify/ui/receipt_settings_page.h"
#include "notify/ui/sms_settings_page.h"
#include "sales/ui/general_settings_page.h"
#include "sales/ui/upgrade_rules_page.h"
#include "stock/ui/pick_list_page.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hy {

Tfrmsettx::Tfrmsettx(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_prompter(this)
{
    setWindowTitle(QStringLiteral("其它信息设置"));
    m_tabs = new QTabWidget(this);

    m_receipt = new ReceiptSettingsPage(ctx, m_prompter, m_tabs);
    m_upgrade = new UpgradeRulesPage(ctx, m_prompter, m_tabs);
    m_general = new GeneralSettingsPage(ctx, m_prompter, m_tabs);
    m_tabs->addTab(m_receipt, QStringLiteral("小票设置"));
    m_tabs->addTab(m_upgrade, QStringLiteral("升级规则"));
    m_tabs->addTab(m_general, QStringLiteral("其它设置"));
    m_sms = new SmsSettingsPage(ctx, m_prompter, m_tabs);
    for (PickList list : PickLists::all()) {
        auto *page = new PickListPage(ctx, m_prompter, list, m_tabs);
        m_lists << page;
        m_tabs->addTab(page, PickLists::kind(list).tabCaption);
    }
    // "短信设置" stands between "计量单位" and "品牌设置".
    m_tabs->insertTab(4, m_sms, QStringLiteral("短信设置"));
    // The current tab is set before currentChanged is connected, so no page loads during
    // construction; the first load comes from showEvent.
    m_tabs->setCurrentIndex(openingTab());
    // Each page takes Enter in its own fields; elsewhere (the SMS boxes, the
    // tick boxes) Enter does nothing, as no button of the window is a
    // default button.

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    resize(720, 560);

    m_general->loadCardKind();
    connect(m_tabs, &QTabWidget::currentChanged, this, &Tfrmsettx::loadTab);
    connect(m_general, &GeneralSettingsPage::exitRequested, this, &QDialog::reject);
    connect(m_receipt, &ReceiptSettingsPage::saved, this, &QDialog::accept);
}

void Tfrmsettx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show from the window system, such as restoring from minimised, does not reload the page,
    // so its fields keep their values.
    if (!event->spontaneous())
        loadTab(m_tabs->currentIndex());
}

void Tfrmsettx::loadTab(int index)
{
    QWidget *page = m_tabs->widget(index);
    // Pages are matched by pointer, and pick-list pages by type; any other widget is left
    // unloaded.
    if (page == m_receipt)
        m_receipt->reload();
    else if (page == m_upgrade)
        m_upgrade->reload();
    else if (page == m_general)
        m_general->reload();
    else if (page == m_sms)
        m_sms->reload();
    else if (auto *list = qobject_cast<PickListPage *>(page))
        list->reload();
}

void openOtherSettings(AppContext &ctx, QWidget *parent)
{
    // The dialog lives on the stack; exec() blocks until accept or reject, and the dialog is
    // destroyed on return.
    Tfrmsettx window(ctx, parent);
    window.exec();
}

} // namespace hy
