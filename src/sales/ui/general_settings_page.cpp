/*
 * Builds the general settings tab. It holds reminder thresholds, checkout options, a read-only
 * summary of the configured devices, a card-kind choice, and save and exit buttons. The widgets
 * are filled in two separate steps: loadCardKind() sets the combo box and reload() sets everything
 * else, both from GeneralSettings reading the database. Each step reports a DbError through the
 * prompter. values() gathers the whole widget state, card kind included. saveClicked() hands those
 * values to GeneralSettings::save. Exit only emits exitRequested and leaves closing to the owner.
 */
#include "general_settings_page.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "devices/till_devices.h"
#include "widgets/enter_chain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace hy {

namespace {

// "会员生日提前" [field] "天提醒": both labels name the field.
void addThresholdRow(QGridLayout *grid, int row, const QString &before, QWidget *field, const QString &after)
{
    // The labels are parented to the field's own parent, the group box, so they live alongside the
    // field. Making both labels buddies lets either one point to the same field.
    auto *l1 = new QLabel(before, field->parentWidget());
    auto *l2 = new QLabel(after, field->parentWidget());
    l1->setBuddy(field);
    l2->setBuddy(field);
    grid->addWidget(l1, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(l2, row, 2);
}

} // namespace

GeneralSettingsPage::GeneralSettingsPage(AppContext &ctx, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_prompter(prompter)
{
    auto *reminders = new QGroupBox(this);
    m_birthdayDays = new QSpinBox(reminders);
    m_expiryDays = new QSpinBox(reminders);
    for (QSpinBox *s : {m_birthdayDays, m_expiryDays}) {
        // Day counts run from 0 to 36500.
        s->setRange(0, 36500);
        // With no step arrows, values are typed rather than stepped.
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    m_balanceBelow = new QDoubleSpinBox(reminders);
    m_stockBelow = new QDoubleSpinBox(reminders);
    for (QDoubleSpinBox *s : {m_balanceBelow, m_stockBelow}) {
        s->setDecimals(2);
        // The money and stock thresholds allow two decimals up to 999999999.99.
        s->setRange(0, 999999999.99);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    auto *thresholds = new QGridLayout;
    addThresholdRow(thresholds, 0, QStringLiteral("会员生日提前"), m_birthdayDays, QStringLiteral("天提醒"));
    addThresholdRow(thresholds, 1, QStringLiteral("会员到期提前"), m_expiryDays, QStringLiteral("天提醒"));
    addThresholdRow(thresholds, 2, QStringLiteral("会员余额不足"), m_balanceBelow, QStringLiteral("元提醒"));
    addThresholdRow(thresholds, 3, QStringLiteral("库存数量不足"), m_stockBelow, QStringLiteral("个提醒"));
    // An empty fourth column takes all spare width, so the three used columns stay at their
    // natural width on the left.
    thresholds->setColumnStretch(3, 1);
    m_openReminders = new QCheckBox(QStringLiteral("每次启动软件时自弹出提示窗口"), reminders);
    auto *remindersLayout = new QVBoxLayout(reminders);
    remindersLayout->addLayout(thresholds);
    remindersLayout->addWidget(m_openReminders);

    auto *checkout = new QGroupBox(this);
    m_noCardDiscount = new QCheckBox(QStringLiteral("结账时不按会员卡折扣计算"), checkout);
    m_separateGift = new QCheckBox(QStringLiteral("将卡余额和赠送金额分开计算"), checkout);
    m_autoCarryOver = new QCheckBox(QStringLiteral("卡积分自动结转为金额存入卡内"), checkout);
    m_roundDown =
        new QCheckBox(QStringLiteral("结帐时消费金额自动减一位取整，如果消费1.2元，则自动实际扣除1.0元"), checkout);
    m_roundUp =
        new QCheckBox(QStringLiteral("结帐时消费金额自动加一位取整，如果消费1.2元，则自动实际扣除2.0元"), checkout);
    auto *checkoutLayout = new QVBoxLayout(checkout);
    for (QCheckBox *b : {m_noCardDiscount, m_separateGift, m_autoCarryOver, m_roundDown, m_roundUp})
        checkoutLayout->addWidget(b);

    // The devices come from config.ini; the page only says which are in use.
    auto *devices = new QGroupBox(QStringLiteral("设备"), this);
    // The text is built once here from the configuration. A later change to the device setup shows
    // only when the page is built again.
    auto *devicesText = new QLabel(configuredDevicesText(m_ctx.config()), devices);
    devicesText->setObjectName(QStringLiteral("devicesText"));
    devicesText->setWordWrap(true);
    // The summary can be selected and copied with the mouse but not edited.
    devicesText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *devicesLayout = new QVBoxLayout(devices);
    devicesLayout->addWidget(devicesText);

    auto *kindLabel = new QLabel(QStringLiteral("卡类型设置"), this);
    m_cardKind = new QComboBox(this);
    m_cardKind->addItems(GeneralSettings::cardKinds());
    // The combo box starts with nothing selected until loadCardKind(). Until then values() reports
    // an empty cardKind.
    m_cardKind->setCurrentIndex(-1);
    m_cardKind->setMinimumWidth(140);
    kindLabel->setBuddy(m_cardKind);

    m_save = new QPushButton(QStringLiteral("保存(&A)"), this);
    m_exit = new QPushButton(QStringLiteral("退出(&C)"), this);
    // Neither button takes Enter on its own when the page sits inside a dialog.
    for (QPushButton *b : {m_save, m_exit})
        b->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(kindLabel);
    bottom->addWidget(m_cardKind);
    bottom->addStretch(1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(reminders);
    layout->addWidget(checkout);
    layout->addWidget(devices);
    layout->addStretch(1);
    layout->addLayout(bottom);

    // Enter moves through the thresholds, then on to the tick box below them.
    auto *chain = new EnterChain(this);
    chain->setFields({m_birthdayDays, m_expiryDays, m_balanceBelow, m_stockBelow});
    // Enter in the last threshold moves focus to the reminder tick box, just as a Tab press would.
    chain->setOnLast([this] { m_openReminders->setFocus(Qt::TabFocusReason); });

    connect(m_save, &QPushButton::clicked, this, &GeneralSettingsPage::saveClicked);
    connect(m_exit, &QPushButton::clicked, this, &GeneralSettingsPage::exitRequested);
}

void GeneralSettingsPage::loadCardKind()
{
    try {
        // findText gives -1 when the stored kind is not in the list, which clears the selection.
        // If the read throws, the current selection is left as it was.
        m_cardKind->setCurrentIndex(m_cardKind->findText(GeneralSettings::cardKind(m_ctx.db())));
    } catch (const DbError &e) {
        m_prompter.error(e.text());
    }
}

void GeneralSettingsPage::reload()
{
    // On a read failure the method returns before touching any widget, so the values shown before
    // stay on screen.
    GeneralSettingsValues v;
    try {
        v = GeneralSettings::load(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter.error(e.text());
        return;
    }
    // The card kind is not set here; loadCardKind() handles it separately.
    m_noCardDiscount->setChecked(v.noCardDiscount);
    m_birthdayDays->setValue(v.birthdayDays);
    m_expiryDays->setValue(v.expiryDays);
    m_balanceBelow->setValue(v.balanceBelow);
    m_stockBelow->setValue(v.stockBelow);
    m_separateGift->setChecked(v.separateGift);
    m_openReminders->setChecked(v.openReminders);
    m_autoCarryOver->setChecked(v.autoCarryOver);
    m_roundDown->setChecked(v.roundDown);
    m_roundUp->setChecked(v.roundUp);
}

GeneralSettingsValues GeneralSettingsPage::values() const
{
    GeneralSettingsValues v;
    v.noCardDiscount = m_noCardDiscount->isChecked();
    v.birthdayDays = m_birthdayDays->value();
    v.expiryDays = m_expiryDays->value();
    v.balanceBelow = m_balanceBelow->value();
    v.stockBelow = m_stockBelow->value();
    v.separateGift = m_separateGift->isChecked();
    v.openReminders = m_openReminders->isChecked();
    v.autoCarryOver = m_autoCarryOver->isChecked();
    v.roundDown = m_roundDown->isChecked();
    v.roundUp = m_roundUp->isChecked();
    // This is the visible text of the combo box, which is empty when no kind is selected.
    v.cardKind = m_cardKind->currentText();
    return v;
}

void GeneralSettingsPage::saveClicked()
{
    // The values are read from the widgets at click time. Failures are reported through
    // m_prompter.
    const Outcome outcome = GeneralSettings::save(m_ctx, m_prompter, values());
    // Only the round-down option has focus handling; a failure that names another field leaves
    // focus unchanged.
    if (!outcome && outcome.focus == GeneralSettings::fieldRoundDown())
        m_roundDown->setFocus();
}

} // namespace hy
