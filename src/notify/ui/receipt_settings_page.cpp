/*
 * Builds the receipt settings tab: a printer list, a feed-lines box, and three groups of fields
 * for card issue, recharge and sale receipts, each built by buildGroup into a Group of widget
 * pointers. reload reads ReceiptSettings from the database and fills the widgets through
 * showGroup. values collects the widgets back through readGroup. The save button hands those
 * values to ReceiptSettings::save and emits saved on success. Only the issue and recharge groups
 * carry two option tick boxes; in the sale group those pointers stay null, and every step checks
 * for that.
 */
#include "receipt_settings_page.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "devices/print_spooler.h"
#include "notify/receipt_printer_choice.h"
#include "widgets/enter_chain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace hy {

ReceiptSettingsPage::ReceiptSettingsPage(AppContext &ctx, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_prompter(prompter)
{
    auto *printerLabel = new QLabel(QStringLiteral("小票打印机:"), this);
    m_printer = new QComboBox(this);
    m_printer->setMinimumWidth(220);
    printerLabel->setBuddy(m_printer);
    auto *feedLabel = new QLabel(QStringLiteral("打印后下移几行："), this);
    m_feedLines = new QSpinBox(this);
    // Feed lines run from 0 to 99 with no arrow buttons; QSpinBox clamps a stored value outside
    // that range when it is set.
    m_feedLines->setRange(0, 99);
    m_feedLines->setButtonSymbols(QAbstractSpinBox::NoButtons);
    feedLabel->setBuddy(m_feedLines);

    auto *top = new QHBoxLayout;
    top->addWidget(printerLabel);
    top->addWidget(m_printer);
    top->addSpacing(24);
    top->addWidget(feedLabel);
    top->addWidget(m_feedLines);
    top->addStretch(1);

    auto *groups = new QHBoxLayout;
    groups->addWidget(buildGroup(m_issue, QStringLiteral("发卡小票"), QStringLiteral("发卡时直接打印小票"),
                                 QStringLiteral("显示赠送金额"), QStringLiteral("显示赠送积分")));
    groups->addWidget(buildGroup(m_recharge, QStringLiteral("充值小票"), QStringLiteral("充值时直接打印小票"),
                                 QStringLiteral("显示赠送金额"), QStringLiteral("显示有效期")));
    // Empty option texts make buildGroup skip the two tick boxes, which leaves option1 and option2
    // null for the sale group.
    groups->addWidget(buildGroup(m_sale, QStringLiteral("消费小票"), QStringLiteral("消费时直接打印小票"), {}, {}));

    auto *note = new QLabel(QStringLiteral("小票设置后软件需要重启"), this);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note);
    bottom->addStretch(1);
    bottom->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addStretch(1);
    layout->addLayout(bottom);

    // Enter moves through the fields in their tab order and from the last
    // one to "保存"; a tick box is a stop of the order where Enter does
    // nothing.
    QList<QWidget *> order{m_feedLines};
    for (const Group *g : {&m_issue, &m_recharge, &m_sale}) {
        // Within each group, Enter follows the layout: auto print, copies, the two titles, the two
        // footers, then the options when present.
        order << g->autoPrint << g->copies << g->title1 << g->title2 << g->foot1 << g->foot2;
        if (g->option1)
            order << g->option1 << g->option2;
    }
    auto *chain = new EnterChain(this);
    chain->setFields(order);
    for (QWidget *w : std::as_const(order))
        if (qobject_cast<QCheckBox *>(w))
            chain->setHandler(w, [] { return false; });
    // The last field is the sale group's second footer, since that group has no options; Enter
    // there moves focus to 保存.
    chain->setOnLast([this] { m_save->setFocus(Qt::TabFocusReason); });

    connect(m_save, &QPushButton::clicked, this, &ReceiptSettingsPage::saveClicked);
}

QWidget *ReceiptSettingsPage::buildGroup(Group &g, const QString &caption, const QString &autoPrintText,
                                         const QString &option1Text, const QString &option2Text)
{
    auto *box = new QGroupBox(caption, this);
    g.autoPrint = new QCheckBox(autoPrintText, box);

    auto *copiesLabel = new QLabel(QStringLiteral("小票同时打印"), box);
    // Copies is free text that starts at 1; it is kept as text and not checked here.
    g.copies = new QLineEdit(QStringLiteral("1"), box);
    g.copies->setMaximumWidth(48);
    auto *copiesUnit = new QLabel(QStringLiteral("份"), box);
    copiesLabel->setBuddy(g.copies);
    copiesUnit->setBuddy(g.copies);
    auto *copies = new QHBoxLayout;
    copies->addWidget(copiesLabel);
    copies->addWidget(g.copies);
    copies->addWidget(copiesUnit);
    copies->addStretch(1);

    auto *texts = new QGridLayout;
    // Each pair binds a caption to the Group member that the loop fills, so the four edits are
    // created in title-then-footer order.
    const std::pair<QString, QLineEdit **> rows[] = {{QStringLiteral("打印标题1："), &g.title1},
                                                     {QStringLiteral("打印标题2："), &g.title2},
                                                     {QStringLiteral("角注信息1："), &g.foot1},
                                                     {QStringLiteral("角注信息2："), &g.foot2}};
    int row = 0;
    for (const auto &[text, edit] : rows) {
        auto *label = new QLabel(text, box);
        *edit = new QLineEdit(box);
        label->setBuddy(*edit);
        texts->addWidget(label, row, 0);
        texts->addWidget(*edit, row, 1);
        ++row;
    }

    auto *layout = new QVBoxLayout(box);
    layout->addWidget(g.autoPrint);
    layout->addLayout(copies);
    layout->addLayout(texts);
    // option1Text alone decides whether both boxes exist, so option2 is never created without
    // option1.
    if (!option1Text.isEmpty()) {
        g.option1 = new QCheckBox(option1Text, box);
        g.option2 = new QCheckBox(option2Text, box);
        layout->addWidget(g.option1);
        layout->addWidget(g.option2);
    }
    layout->addStretch(1);
    return box;
}

void ReceiptSettingsPage::showGroup(const Group &g, const ReceiptSettings::Group &s)
{
    g.autoPrint->setChecked(s.autoPrint);
    g.copies->setText(s.copies);
    g.title1->setText(s.title1);
    g.title2->setText(s.title2);
    g.foot1->setText(s.foot1);
    g.foot2->setText(s.foot2);
    // option2 is tested through option1, since buildGroup creates both or neither.
    if (g.option1) {
        g.option1->setChecked(s.option1);
        g.option2->setChecked(s.option2);
    }
}

void ReceiptSettingsPage::readGroup(const Group &g, ReceiptSettings::Group &s)
{
    s.autoPrint = g.autoPrint->isChecked();
    s.copies = g.copies->text();
    s.title1 = g.title1->text();
    s.title2 = g.title2->text();
    s.foot1 = g.foot1->text();
    s.foot2 = g.foot2->text();
    // Without options, s keeps its own option values untouched.
    if (g.option1) {
        s.option1 = g.option1->isChecked();
        s.option2 = g.option2->isChecked();
    }
}

void ReceiptSettingsPage::reload()
{
    ReceiptSettings v;
    try {
        v = ReceiptSettings::load(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter.error(e.text());
        return;
    }
    const QStringList printers = m_ctx.spooler().printerNames();
    m_printer->clear();
    m_printer->addItems(printers);
    // startingReceiptPrinter chooses among the installed names, the system default and the stored
    // one. If its result is not in the list, findText gives -1 and the box shows no selection.
    m_printer->setCurrentIndex(
        m_printer->findText(startingReceiptPrinter(printers, m_ctx.spooler().defaultPrinterName(), v.printer)));
    m_feedLines->setValue(v.feedLines);
    showGroup(m_issue, v.issue);
    showGroup(m_recharge, v.recharge);
    showGroup(m_sale, v.sale);
}

ReceiptSettings ReceiptSettingsPage::values() const
{
    ReceiptSettings v;
    // An empty printer list yields an empty printer name.
    v.printer = m_printer->currentText();
    v.feedLines = m_feedLines->value();
    readGroup(m_issue, v.issue);
    readGroup(m_recharge, v.recharge);
    readGroup(m_sale, v.sale);
    return v;
}

void ReceiptSettingsPage::saveClicked()
{
    // saved is emitted only when save reports success.
    if (ReceiptSettings::save(m_ctx, m_prompter, values()))
        emit saved();
}

} // namespace hy
