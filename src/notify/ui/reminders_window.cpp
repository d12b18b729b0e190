/*
 * Builds and drives a dialog of five reminder lists, one tab each, whose grids are filled by
 * reminders:: queries. Each query is built either from the stored thresholds or from the value
 * typed in that tab's condition box. buildPage assembles one tab and records its model, grid,
 * condition box and optional message row in m_pages, indexed by the ReminderTab value. Nothing is
 * queried until the first non-spontaneous show. After that, switching tabs reloads the new tab
 * from the stored thresholds, 统计 re-runs the current tab with the typed value, and a send button
 * texts the selected row's Mobile. Query and threshold failures are shown through the prompter and
 * end that step.
 */
#include "reminders_window.h"

#include "core/db_error.h"
#include "core/query_table_model.h"
#include "core/spreadsheet_export.h"
#include "widgets/desktop_files.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace hy {

namespace {

// Position of a tab's Page in m_pages; every ReminderTab value passed here must be below 5, the
// size of the array.
size_t index(ReminderTab tab)
{
    return static_cast<size_t>(tab);
}

// Parses the trimmed text with the C locale, the same locale the balance validator uses, so
// "12.50" reads as 12.5. Text that does not parse, empty included, gives 0.
double number(const QLineEdit *e)
{
    return QLocale::c().toDouble(e->text().trimmed());
}

} // namespace

TfrmCX_tx::TfrmCX_tx(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("TfrmCX_tx"));
    setWindowTitle(QStringLiteral("提醒信息"));

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *countAction = toolBar->addAction(QStringLiteral("统计(&T)"));
    countAction->setObjectName(QStringLiteral("actCount"));
    QAction *exportAction = toolBar->addAction(QStringLiteral("导出(&O)"));
    exportAction->setObjectName(QStringLiteral("actExport"));
    QAction *closeAction = toolBar->addAction(QStringLiteral("关闭(&C)"));
    closeAction->setObjectName(QStringLiteral("actClose"));
    m_noAutoOpen = new QCheckBox(QStringLiteral("下次开机不再自动提示"), this);
    m_noAutoOpen->setObjectName(QStringLiteral("fcbNoAutoOpen"));
    toolBar->addSeparator();
    toolBar->addWidget(m_noAutoOpen);
    connect(countAction, &QAction::triggered, this, &TfrmCX_tx::count);
    connect(exportAction, &QAction::triggered, this, &TfrmCX_tx::exportCurrent);
    connect(closeAction, &QAction::triggered, this, &QDialog::close);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));

    auto intBox = [this](const char *name, bool negative) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // The lower bound is negative only when negative is true. Both callers pass true, so the
        // days and stock boxes accept -36600 up to 999999999.
        e->setValidator(new QIntValidator(negative ? -36600 : 0, 999999999, e));
        e->setMaximumWidth(120);
        return e;
    };
    m_days = intBox("fedtDays", true);
    m_balance = new QLineEdit(this);
    m_balance->setObjectName(QStringLiteral("fedtBalance"));
    // Accepts up to 1e9 with two decimals in C notation. A comma decimal separator from the system
    // locale is refused, so number() can always read what was typed.
    auto *money = new QDoubleValidator(0, 1e9, 2, m_balance);
    money->setLocale(QLocale::c());
    money->setNotation(QDoubleValidator::StandardNotation);
    m_balance->setValidator(money);
    m_balance->setMaximumWidth(120);
    m_expiry = new QDateEdit(this);
    m_expiry->setObjectName(QStringLiteral("fdtpExpiry"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_expiry->setCalendarPopup(true);
    m_stock = intBox("fedtStock", true);
    m_anniversary = new QLineEdit(this);
    m_anniversary->setObjectName(QStringLiteral("fedtAnniversary"));
    m_anniversary->setMaximumWidth(160);

    // Pages are added in ReminderTab order because currentChanged casts the tab index straight to
    // ReminderTab. Reordering these calls would run the wrong query on a tab.
    buildPage(ReminderTab::Birthdays, QStringLiteral("会员生日提醒"), QStringLiteral("最近多少天过生日的会员："),
              m_days, QStringLiteral("发送(&S)"), QStringLiteral("可以输入负数查询最天或以前过生日的会员"));
    buildPage(ReminderTab::LowBalance, QStringLiteral("余额预警"), QStringLiteral("卡余额不足多少元:"), m_balance,
              QStringLiteral("发送(&F)"));
    buildPage(ReminderTab::Expiry, QStringLiteral("卡到期提醒"), QStringLiteral("卡到期日期"), m_expiry,
              QStringLiteral("发送(&S)"));
    // The empty send caption gives the stock page no message field or send button, so its message
    // and send pointers stay null.
    buildPage(ReminderTab::LowStock, QStringLiteral("库存提醒"), QStringLiteral("库存低于"), m_stock, {});
    buildPage(ReminderTab::Anniversaries, QStringLiteral("结婚纪念日提醒"), QStringLiteral("结婚纪念日："),
              m_anniversary, QStringLiteral("发送(&S)"));
    // Enter in the days box runs the birthday query.
    auto *daysEnter = new EnterChain(this);
    daysEnter->setFields({m_days});
    daysEnter->setOnLast([this] { loadTab(ReminderTab::Birthdays); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(toolBar);
    layout->addWidget(m_tabs, 1);
    resize(1000, 600);

    // The box shows the inverse of the stored start-up flag, and a read failure leaves it
    // unticked. This runs before the toggled connection below, so setting the initial state does
    // not write it back.
    try {
        m_noAutoOpen->setChecked(!reminders::opensAtStart(ctx.db()));
    } catch (const DbError &) {
    }
    // Ticking stores the choice at once.
    connect(m_noAutoOpen, &QCheckBox::toggled, this, [this](bool ticked) {
        try {
            reminders::setOpensAtStart(m_ctx.db(), !ticked);
        } catch (const DbError &e) {
            m_prompter->error(e.text());
        }
    });
    // Tab changes are ignored until the first show has run, since currentChanged already fires
    // while pages are added during construction. An index of -1 means no current tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (m_shownOnce && i >= 0)
            loadTab(static_cast<ReminderTab>(i));
    });
}

TfrmCX_tx::~TfrmCX_tx() = default;

void TfrmCX_tx::buildPage(ReminderTab tab, const QString &title, const QString &conditionCaption, QWidget *condition,
                          const QString &sendCaption, const QString &note)
{
    // Fills the tab's Page slot: a caption row with the condition box and optional note, then a
    // read-only single-row-selection grid over a fresh model with that tab's columns. When
    // sendCaption is not empty, a message field and send button follow.
    Page &p = m_pages[index(tab)];
    auto *page = new QWidget(m_tabs);
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(conditionCaption, page);
    label->setBuddy(condition);
    // The condition box was created on the dialog; it moves onto this page.
    condition->setParent(page);
    row->addWidget(label);
    row->addWidget(condition);
    if (!note.isEmpty()) {
        auto *n = new QLabel(note, page);
        n->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
        row->addWidget(n);
    }
    row->addStretch();
    v->addLayout(row);

    p.model = new QueryTableModel(this);
    p.model->setColumns(reminders::columns(tab));
    p.grid = new QTableView(page);
    p.grid->setObjectName(QStringLiteral("grid%1").arg(int(tab)));
    p.grid->setModel(p.model);
    p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    p.grid->verticalHeader()->setDefaultSectionSize(22);
    const auto columns = reminders::columns(tab);
    const int charWidth = p.grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titles(p.grid->horizontalHeader()->font());
    for (int i = 0; i < int(columns.size()); ++i) {
        const ColumnSpec &c = columns[size_t(i)];
        // The width is the larger of two values: the spec width in digit widths (at least 8) plus
        // 12, and the title width plus 20. With a 7-pixel digit, spec 10 gives 82, beating a
        // 60-pixel title's 80; spec 3 is raised to 8, giving 68.
        p.grid->setColumnWidth(i,
                               std::max(std::max(c.width, 8) * charWidth + 12, titles.horizontalAdvance(c.title) + 20));
    }
    v->addWidget(p.grid, 1);
    p.condition = condition;

    if (!sendCaption.isEmpty()) {
        auto *sms = new QHBoxLayout;
        p.message = new QLineEdit(page);
        p.message->setObjectName(QStringLiteral("fedtMessage%1").arg(int(tab)));
        auto *smsLabel = new QLabel(QStringLiteral("短信内容："), page);
        smsLabel->setBuddy(p.message);
        p.send = new QPushButton(sendCaption, page);
        p.send->setObjectName(QStringLiteral("fbtnSend%1").arg(int(tab)));
        sms->addWidget(smsLabel);
        sms->addWidget(p.message, 1);
        sms->addWidget(p.send);
        v->addLayout(sms);
        // tab is captured by value so each button sends for its own page.
        connect(p.send, &QPushButton::clicked, this, [this, tab] { send(tab); });
    }
    m_tabs->addTab(page, title);
}

QueryTableModel *TfrmCX_tx::model(ReminderTab tab) const
{
    return m_pages[index(tab)].model;
}

QTableView *TfrmCX_tx::grid(ReminderTab tab) const
{
    return m_pages[index(tab)].grid;
}

QWidget *TfrmCX_tx::conditionBox(ReminderTab tab) const
{
    return m_pages[index(tab)].condition;
}

QLineEdit *TfrmCX_tx::messageBox(ReminderTab tab) const
{
    return m_pages[index(tab)].message;
}

QPushButton *TfrmCX_tx::sendButton(ReminderTab tab) const
{
    return m_pages[index(tab)].send;
}

ReminderTab TfrmCX_tx::currentTab() const
{
    // An index of -1 maps to the first tab, so count and export still find a page.
    return static_cast<ReminderTab>(std::max(0, m_tabs->currentIndex()));
}

void TfrmCX_tx::run(ReminderTab tab, const QueryTableModel::Query &query)
{
    // The tab's query is replaced and reselected. On a DbError the message is shown and the
    // selection is left alone. Selecting row 0 after a successful load gives send() a current row.
    QueryTableModel *m = model(tab);
    try {
        m->setQuery(m_ctx.db(), query);
        m->select();
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    if (m->rowCount() > 0)
        grid(tab)->selectRow(0);
}

void TfrmCX_tx::loadTab(ReminderTab tab)
{
    // The thresholds are read first and each is written into its condition box, so a later count()
    // starts from them. The expiry tab turns its day count into a date, today plus expiryDays. The
    // anniversary box is neither filled nor used here.
    ReminderThresholds t;
    try {
        t = reminders::thresholds(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    const QDate today = m_ctx.clock().today();
    switch (tab) {
    case ReminderTab::Birthdays:
        m_days->setText(QString::number(t.birthdayDays));
        run(tab, reminders::birthdays(today, t.birthdayDays));
        break;
    case ReminderTab::LowBalance:
        m_balance->setText(QString::number(t.lowBalanceYuan));
        run(tab, reminders::lowBalance(t.lowBalanceYuan));
        break;
    case ReminderTab::Expiry:
        m_expiry->setDate(today.addDays(t.expiryDays));
        run(tab, reminders::expiring(m_expiry->date()));
        break;
    case ReminderTab::LowStock:
        m_stock->setText(QString::number(t.lowStock));
        run(tab, reminders::lowStock(t.lowStock));
        break;
    case ReminderTab::Anniversaries:
        run(tab, reminders::anniversaries());
        break;
    }
}

void TfrmCX_tx::count()
{
    // Only the current tab is re-run, with whatever is typed instead of the stored thresholds. An
    // empty or unparsable days box gives 0 through toInt, as do the boxes read by number().
    const ReminderTab tab = currentTab();
    const QDate today = m_ctx.clock().today();
    switch (tab) {
    case ReminderTab::Birthdays:
        run(tab, reminders::birthdays(today, m_days->text().trimmed().toInt()));
        break;
    case ReminderTab::LowBalance:
        run(tab, reminders::lowBalance(number(m_balance)));
        break;
    case ReminderTab::Expiry:
        run(tab, reminders::expiring(m_expiry->date()));
        break;
    case ReminderTab::LowStock:
        run(tab, reminders::lowStock(number(m_stock)));
        break;
    case ReminderTab::Anniversaries:
        run(tab, reminders::anniversaries(m_anniversary->text()));
        break;
    }
}

void TfrmCX_tx::send(ReminderTab tab)
{
    // A tab whose model is not open yet is first loaded from the stored thresholds. With no rows
    // the press does nothing.
    QueryTableModel *m = model(tab);
    if (!m->isOpen())
        loadTab(tab);
    if (!m->hasRows())
        return;
    // No current index gives row -1, which falls back to the first row. The number comes from the
    // model's Mobile column, trimmed.
    const int row = std::max(0, grid(tab)->currentIndex().row());
    const QString mobile = m->value(row, QStringLiteral("Mobile")).toString().trimmed();
    const QString text = messageBox(tab)->text();
    // One press, one message to one member; nothing is shown afterwards.
    reminders::send(m_ctx, mobile, text);
}

void TfrmCX_tx::exportCurrent()
{
    // Exports the current tab's list as it stands in its model.
    exportList(*model(currentTab()), m_ctx, *m_prompter, desktopFileOpener());
}

void TfrmCX_tx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Setup runs only on the first show the program itself requests. Spontaneous shows from the
    // window system and later shows skip it. The expiry date starts at today here and is moved by
    // loadTab(Expiry) when that tab is opened.
    if (!event->spontaneous() && !m_shownOnce) {
        m_shownOnce = true;
        centreOnScreen(this);
        m_expiry->setDate(m_ctx.clock().today());
        m_tabs->setCurrentIndex(0);
        loadTab(ReminderTab::Birthdays);
    }
}

void openReminders(AppContext &ctx, QWidget *parent)
{
    // Modal: the window lives on the stack and is destroyed when exec() returns.
    TfrmCX_tx window(ctx, parent);
    window.exec();
}

void showRemindersAtStart(AppContext &ctx, QWidget *parent)
{
    // Returns at once. WA_DeleteOnClose makes the window delete itself when closed, since no
    // pointer to it is kept.
    auto *window = new TfrmCX_tx(ctx, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace hy
