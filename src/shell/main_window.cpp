/*
 * The till's main window. It has a top row of tool buttons, a client area with a background
 * picture, a centred title and a quick card-lookup group, and a status bar; its menus, keys and
 * buttons are all generated from its own copy of the command table. Every item, button and key
 * ends in runCommand, which copies the row and dispatches on its action; opening a window checks
 * the guard and runs the before-step. Three timers run at once: a one-second status refresh that
 * re-reads the shop texts, the caller-ID poll, and a one-second contactless card poll that is
 * paused around most windows. Devices open on the first show, and the card reader closes in
 * closeEvent once the operator confirms the exit.
 */
#include "main_window.h"

#include "access_code_dialog.h"
#include "screen_lock.h"
#include "widgets/looks.h"
#include "widgets/message_box_prompter.h"

#include "cards/card_number.h"
#include "cards/card_reader_session.h"
#include "cards/card_texts.h"
#include "core/db_error.h"
#include "core/desktop_programs.h"
#include "core/oplog.h"
#include "core/purviews.h"
#include "core/skin_setting.h"
#include "devices/caller_id.h"
#include "devices/card_reader.h"
#include "notify/card_info_receipt.h"
#include "notify/sms_recipients.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace hy {

namespace {

// Turns UTF-8 literals such as the Chinese captions into QString.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QString designTitle()
{
    return QStringLiteral("服装专卖店会员积分管理系统");
}

// Distance below the client panel's top edge at which centreTitle places the title.
constexpr int titleTop = 48;
// Fixed size of the member photo box; showPanel scales loaded photos into it keeping their aspect
// ratio.
constexpr int photoWidth = 120;
constexpr int photoHeight = 150;

// Read-only fields take focus only by click, so Tab moves among the editable search fields: card
// number, name, identity number and telephone.
QLineEdit *makeField(QWidget *parent, const QString &name, bool editable)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setReadOnly(!editable);
    if (!editable)
        f->setFocusPolicy(Qt::ClickFocus);
    return f;
}

} // namespace

// m_reader and m_callerId are taken from the context here; the devices themselves are opened
// later, in firstShowing.
TfrmVIPMain::TfrmVIPMain(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : QMainWindow(parent), m_ctx(ctx), m_reader(ctx.reader()), m_callerId(ctx.callerId()), m_lookup(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("TfrmVIPMain"));
    // The window keeps its own copy of the command table, so setWindowOpener changes rows here
    // without touching the shared static table.
    m_commands = mainCommands();
    m_memberEditor = memberEditor();
    m_calculator = desktop::calculator();
    m_textEditor = desktop::textEditor();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // Order matters. buildLookupGroup places its widgets inside m_client, so the client panel must
    // exist first. applyPurviews and updateCommandStates further down need the menus, items and
    // buttons built here.
    buildTopPanel();
    buildClientPanel();
    buildLookupGroup();
    layout->addWidget(m_topPanel);
    layout->addWidget(m_client, 1);
    buildStatusBar();
    buildMenus();
    buildKeys();

    // Creation: config.ini, sysSet, title and support line, pictures,
    // status panels, the stored look, the purviews, the read button.
    m_baseSupportText = shop::baseSupportText(m_ctx);
    // true: a failed shop read is reported at creation; refreshStatus later re-reads without
    // messages.
    readShopTexts(true);
    applyShopTexts();
    const QString background = shop::existingProgramFile(m_ctx, m_shop.pjtp);
    QPixmap picture;
    if (!background.isEmpty() && picture.load(background) && !picture.isNull())
        m_client->setPixmap(picture);
    m_operatorPanel->setText(shop::operatorPanelText(m_ctx.operatorId));
    m_supportPanel->setText(shop::supportPanelText(m_ctx.supportText));
    // If the stored look cannot be read, the error is shown and look 0 is applied.
    int look = 0;
    try {
        look = skin::storedSkin(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    // applySkinColours reads looks::currentLook(), so the look must be applied before it.
    looks::applyLook(look);
    applySkinColours();
    applyPurviews();
    // With the 4442 IC card kind the button reads the card; with every other kind it opens the
    // member window.
    m_fbtnRead->setText(m_ctx.cardKind == cardtext::kindIc4442() ? u("读卡") : u("修改"));
    updateCommandStates();

    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &TfrmVIPMain::refreshStatus);
    m_statusTimer.start();
    // Filled now so the time panel is not blank until the first timer tick one second later.
    m_timePanel->setText(shop::timePanelText(m_ctx.now()));

    // The caller-ID poll runs from creation whether or not the box opens.
    m_callerIdTimer.setInterval(CallerId::pollInterval);
    connect(&m_callerIdTimer, &QTimer::timeout, this, &TfrmVIPMain::pollCallerId);
    m_callerIdTimer.start();

    // Ticks every second, but pollContactlessCard returns at once unless the card kind is
    // cardtext::kindMifare().
    m_cardTimer.setInterval(1000);
    connect(&m_cardTimer, &QTimer::timeout, this, &TfrmVIPMain::pollContactlessCard);
    m_cardTimer.start();
}

TfrmVIPMain::~TfrmVIPMain() = default;

// ---------------------------------------------------------------- layout

namespace {

// The program's own icon is built from resource files at 24 and 48 pixels; for example, own =
// "exit" gives :/toolbar/exit-24.png and :/toolbar/exit-48.png. A theme name is tried first, with
// the own icon as fallback. With neither name set, the icon is null.
QIcon buttonIcon(const ButtonIcon &icon)
{
    QIcon own;
    if (!icon.own.isEmpty())
        for (int size : {24, 48})
            own.addFile(QStringLiteral(":/toolbar/%1-%2.png").arg(icon.own).arg(size), QSize(size, size));
    return icon.theme.isEmpty() ? own : QIcon::fromTheme(icon.theme, own);
}

} // namespace

void TfrmVIPMain::buildTopPanel()
{
    m_topPanel = new QWidget(this);
    m_topPanel->setObjectName(QStringLiteral("topPanel"));
    m_topPanel->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_topPanel);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);

    m_topPicture = new QLabel(m_topPanel);
    m_topPicture->setObjectName(QStringLiteral("topPicture"));
    m_topPicture->setFixedSize(56, 56);
    m_topPicture->setAlignment(Qt::AlignCenter);
    // The application icon, when one is set, is shown top left; without one the label is hidden
    // and takes no room.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        m_topPicture->setPixmap(icon.pixmap(48, 48));
    else
        m_topPicture->hide();
    row->addWidget(m_topPicture);

    QFont buttonFont = font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * 1.15);
    // Only rows with a positive buttonSlot get a button, and the buttons are laid out left to
    // right by slot.
    std::vector<const MainCommand *> buttons;
    for (const MainCommand &c : m_commands)
        if (c.buttonSlot > 0)
            buttons.push_back(&c);
    std::sort(buttons.begin(), buttons.end(),
              [](const MainCommand *a, const MainCommand *b) { return a->buttonSlot < b->buttonSlot; });
    for (const MainCommand *c : buttons) {
        auto *b = new QToolButton(m_topPanel);
        b->setObjectName(QStringLiteral("button:") + c->id);
        b->setText(c->button);
        b->setIcon(buttonIcon(c->icon));
        b->setIconSize(QSize(24, 24));
        // Text only when neither the theme nor the resource files gave an icon.
        b->setToolButtonStyle(b->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFont(buttonFont);
        b->setMinimumSize(84, 52);
        // NoFocus keeps keyboard focus in the lookup fields when a tool button is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        m_buttons.insert(c->id, b);
        // The id, not the row, is captured, so each click looks the row up again and sees an
        // opener replaced by setWindowOpener.
        connect(b, &QToolButton::clicked, this, [this, id = c->id] { runCommand(id); });
    }
    row->addStretch();
}

void TfrmVIPMain::buildClientPanel()
{
    m_client = new QLabel(this);
    m_client->setObjectName(QStringLiteral("clientPanel"));
    // The background picture is stretched to the panel, and the Ignored size policy stops the
    // picture's own size from setting the window's size.
    m_client->setScaledContents(true);
    m_client->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_client->setMinimumSize(640, 360);
    m_client->setAutoFillBackground(true);
    // The filter re-centres the title on every resize of the panel.
    m_client->installEventFilter(this);

    m_title = new QLabel(designTitle(), m_client);
    m_title->setObjectName(QStringLiteral("title"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAttribute(Qt::WA_TranslucentBackground);
}

void TfrmVIPMain::buildLookupGroup()
{
    m_lookupGroup = new QGroupBox(u("卡资料速查"), m_client);
    m_lookupGroup->setObjectName(QStringLiteral("lookupGroup"));
    m_lookupGroup->setAutoFillBackground(true);
    // The stretch pushes the lookup group to the bottom of the client panel; updateWorkArea
    // measures the space left above it.
    auto *outer = new QVBoxLayout(m_client);
    outer->setContentsMargins(8, 0, 8, 8);
    outer->addStretch(1);
    outer->addWidget(m_lookupGroup);

    QWidget *g = m_lookupGroup;
    m_fedtCardNo = makeField(g, QStringLiteral("cardNo"), true);
    m_fedtBalance = makeField(g, QStringLiteral("balance"), false);
    m_fedtType = makeField(g, QStringLiteral("cardType"), false);
    m_fedtName = makeField(g, QStringLiteral("name"), true);
    m_fedtIdentity = makeField(g, QStringLiteral("identityNo"), true);
    m_fedtState = makeField(g, QStringLiteral("state"), false);
    m_fedtPoints = makeField(g, QStringLiteral("points"), false);
    m_fedtBirthday = makeField(g, QStringLiteral("birthday"), false);
    m_fedtTelephone = makeField(g, QStringLiteral("telephone"), true);
    m_fedtExpiry = makeField(g, QStringLiteral("expiry"), false);
    m_fedtNotes = new QPlainTextEdit(g);
    m_fedtNotes->setObjectName(QStringLiteral("notes"));
    m_fedtNotes->setTabChangesFocus(true);
    // The notes box is two line-edit heights tall plus a small margin.
    m_fedtNotes->setFixedHeight(m_fedtCardNo->sizeHint().height() * 2 + 6);
    // Filtered so that Enter saves the notes instead of starting a new line.
    m_fedtNotes->installEventFilter(this);

    m_photo = new QLabel(g);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(photoWidth, photoHeight);
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setAlignment(Qt::AlignCenter);

    m_fbtnRead = new QPushButton(u("修改"), g);
    m_fbtnRead->setObjectName(QStringLiteral("readButton"));
    m_fbtnPrint = new QPushButton(u("打印小票"), g);
    m_fbtnPrint->setObjectName(QStringLiteral("printButton"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    struct Cell {
        const char *label;
        QWidget *field;
    };
    // Cells fill a three-pair grid: cell i goes to row i/3, with its label in column 2*(i%3) and
    // its field in the next column. For example, expiry (i = 9) lands in row 3, columns 0 and 1.
    // Notes (i = 10) has its label in column 2 and its field spanning columns 3 to 5.
    const Cell cells[] = {
        {"会员卡号:", m_fedtCardNo}, {"卡内余额:", m_fedtBalance},  {"卡片类型:", m_fedtType},
        {"会员姓名:", m_fedtName},   {"身份证号:", m_fedtIdentity}, {"卡片状态:", m_fedtState},
        {"可用积分:", m_fedtPoints}, {"生日:", m_fedtBirthday},     {"联系电话:", m_fedtTelephone},
        {"卡到期:", m_fedtExpiry},   {"备注:", m_fedtNotes},
    };
    int i = 0;
    for (const Cell &c : cells) {
        auto *label = new QLabel(u(c.label), g);
        label->setBuddy(c.field);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = i / 3;
        const int col = (i % 3) * 2;
        grid->addWidget(label, row, col);
        if (c.field == m_fedtNotes) {
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            grid->addWidget(c.field, row, col + 1, 1, 3);
        } else {
            grid->addWidget(c.field, row, col + 1);
        }
        ++i;
    }
    // Only the field columns stretch; the label columns keep their natural width.
    for (int col : {1, 3, 5})
        grid->setColumnStretch(col, 1);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_fbtnRead);
    buttons->addWidget(m_fbtnPrint);
    buttons->addStretch();

    auto *row = new QHBoxLayout(g);
    row->addLayout(grid, 1);
    row->addSpacing(8);
    row->addWidget(m_photo, 0, Qt::AlignTop);
    row->addLayout(buttons);

    // Enter in each editable field searches by that field's kind of value.
    connect(m_fedtCardNo, &QLineEdit::returnPressed, this,
            [this] { lookUp(CardLookup::By::CardNumber, m_fedtCardNo); });
    connect(m_fedtName, &QLineEdit::returnPressed, this, [this] { lookUp(CardLookup::By::Name, m_fedtName); });
    connect(m_fedtIdentity, &QLineEdit::returnPressed, this,
            [this] { lookUp(CardLookup::By::IdentityNumber, m_fedtIdentity); });
    connect(m_fedtTelephone, &QLineEdit::returnPressed, this,
            [this] { lookUp(CardLookup::By::Telephone, m_fedtTelephone); });
    connect(m_fbtnRead, &QPushButton::clicked, this, &TfrmVIPMain::readOrModify);
    connect(m_fbtnPrint, &QPushButton::clicked, this, &TfrmVIPMain::printCardInfo);
}

void TfrmVIPMain::buildStatusBar()
{
    m_operatorPanel = new QLabel(this);
    m_operatorPanel->setObjectName(QStringLiteral("operatorPanel"));
    m_operatorPanel->setMinimumWidth(140);
    m_timePanel = new QLabel(this);
    m_timePanel->setObjectName(QStringLiteral("timePanel"));
    m_timePanel->setMinimumWidth(230);
    m_supportPanel = new QLabel(this);
    m_supportPanel->setObjectName(QStringLiteral("supportPanel"));
    // The support panel takes the remaining width (stretch 1). The device panel is permanent, so
    // it stays at the right edge.
    statusBar()->addWidget(m_operatorPanel);
    statusBar()->addWidget(m_timePanel);
    m_devicePanel = new QLabel(this);
    m_devicePanel->setObjectName(QStringLiteral("devicePanel"));
    m_devicePanel->setContentsMargins(0, 0, 8, 0);
    statusBar()->addWidget(m_supportPanel, 1);
    statusBar()->addPermanentWidget(m_devicePanel);
    statusBar()->setSizeGripEnabled(false);
}

// ---------------------------------------------------------------- commands

void TfrmVIPMain::buildMenus()
{
    // A top menu is created the first time its caption appears, so rows meant for the same menu
    // must use exactly the same caption string.
    for (const MainCommand &c : m_commands) {
        QMenu *&menu = m_menus[c.menu];
        if (!menu)
            menu = menuBar()->addMenu(c.menu);
        if (c.separatorBefore)
            menu->addSeparator();
        // The key is shown in the menu; it is served by the window's own key
        // actions (buildKeys), which also work while the item is hidden.
        QString text = c.caption;
        if (!c.key.isEmpty())
            text += QLatin1Char('\t') + QKeySequence::fromString(c.key).toString(QKeySequence::NativeText);
        QAction *item = menu->addAction(text);
        item->setObjectName(c.id);
        m_items.insert(c.id, item);
        connect(item, &QAction::triggered, this, [this, id = c.id] { runCommand(id); });
    }
}

void TfrmVIPMain::buildKeys()
{
    for (const MainCommand &c : m_commands) {
        if (c.key.isEmpty())
            continue;
        auto *key = new QAction(this);
        key->setObjectName(QStringLiteral("key:") + c.id);
        key->setShortcut(QKeySequence::fromString(c.key));
        // WindowShortcut lets the key work anywhere in this window, whether or not its menu item
        // is visible or enabled.
        key->setShortcutContext(Qt::WindowShortcut);
        connect(key, &QAction::triggered, this, [this, id = c.id] { runCommand(id); });
        addAction(key);
    }
}

void TfrmVIPMain::applyPurviews()
{
    // On a database error the error is shown, and visibility is computed from the operator id with
    // an empty purview set instead.
    MenuVisibility v;
    try {
        v = ApplyMenuPurviews(m_ctx.db(), m_ctx.operatorId);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        v = ApplyMenuPurviews(m_ctx.operatorId, {});
    }
    // Whole top menus are hidden through their menu actions.
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it)
        it.value()->menuAction()->setVisible(v.menuVisible(it.key()));
    for (const MainCommand &c : m_commands) {
        // buildMenus made an item for every row, so this lookup finds one; only some rows have a
        // tool button.
        m_items.value(c.id)->setVisible(v.shows(c.id, c.item));
        if (QToolButton *b = m_buttons.value(c.id))
            b->setVisible(v.shows(c.id, c.buttonShown));
    }
    // Kept for the HelpFile action, which checks it again when it runs.
    m_helpEnabled = v.helpManualEnabled;
}

const MainCommand *TfrmVIPMain::command(const QString &id) const
{
    for (const MainCommand &c : m_commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool TfrmVIPMain::commandAvailable(const MainCommand &c) const
{
    // An OpenWindow row is available only while it has an opener, and the calculator and text
    // editor only when a program for them was found.
    switch (c.action) {
    case CommandAction::OpenWindow:
        return static_cast<bool>(c.open);
    case CommandAction::HelpFile:
        return m_helpEnabled;
    case CommandAction::Calculator:
        return !m_calculator.isEmpty();
    case CommandAction::TextEditor:
        return !m_textEditor.isEmpty();
    case CommandAction::Exit:
    case CommandAction::LockScreen:
    case CommandAction::HomePage:
    case CommandAction::Skin:
        return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

void TfrmVIPMain::updateCommandStates()
{
    for (const MainCommand &c : m_commands) {
        const bool on = commandAvailable(c);
        m_items.value(c.id)->setEnabled(on);
        if (QToolButton *b = m_buttons.value(c.id))
            b->setEnabled(on);
    }
    // "修改" opens the member window; "读卡" reads the card.
    m_fbtnRead->setEnabled(m_ctx.cardKind == cardtext::kindIc4442() || static_cast<bool>(m_memberEditor));
}

// Replaces the opener of the rows with this id in the window's copy, then refreshes which items
// and buttons are enabled. An unknown id changes no row.
void TfrmVIPMain::setWindowOpener(const QString &id, WindowOpener opener)
{
    for (MainCommand &c : m_commands)
        if (c.id == id)
            c.open = std::move(opener);
    updateCommandStates();
}

void TfrmVIPMain::setMemberEditor(MemberEditor editor)
{
    m_memberEditor = std::move(editor);
    updateCommandStates();
}

// True when the operator can reach the command. Any row with a key counts, since key actions work
// while items are hidden; otherwise it needs a visible item in a visible menu, or a tool button
// visible within this window.
bool TfrmVIPMain::canChoose(const QString &id) const
{
    const MainCommand *c = command(id);
    if (!c)
        return false;
    if (!c->key.isEmpty())
        return true;
    const QAction *item = m_items.value(id);
    const QMenu *menu = m_menus.value(c->menu);
    if (item->isVisible() && menu->menuAction()->isVisible())
        return true;
    const QToolButton *b = m_buttons.value(id);
    return b && b->isVisibleTo(this);
}

bool TfrmVIPMain::runCommand(const QString &id)
{
    const MainCommand *found = command(id);
    if (!found)
        return false;
    // The row is copied: an opener may replace the table while it runs.
    const MainCommand c = *found;
    // Emitted before anything runs, including for rows that their guard or before-step will then
    // refuse.
    emit commandTriggered(id);
    // A database error from any action, including the guard check and the opened window itself,
    // becomes one error message. Other exceptions are not caught here.
    try {
        switch (c.action) {
        case CommandAction::Exit:
            close();
            break;
        case CommandAction::LockScreen:
            // The card poll is stopped while the screen is locked.
            withPollingPaused([this] { lockScreen(); });
            break;
        case CommandAction::HelpFile:
            // Checked again because the F1 key action stays enabled; updateCommandStates disables
            // only items and buttons.
            if (m_helpEnabled)
                openHelpFile();
            break;
        case CommandAction::Calculator:
            desktop::start(m_calculator);
            break;
        case CommandAction::TextEditor:
            desktop::start(m_textEditor);
            break;
        case CommandAction::HomePage:
            openHomePage();
            break;
        case CommandAction::Skin:
            chooseSkin(c.skin);
            break;
        case CommandAction::OpenWindow:
            openWindow(c);
            break;
        }
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    return true;
}

void TfrmVIPMain::openWindow(const MainCommand &c)
{
    // The explicit purview tests guard the items reachable by keys and tool
    // buttons: without the purview nothing opens and nothing is shown.
    if (c.guard && !HasPurview(m_ctx.db(), m_ctx.operatorId, c.guard))
        return;
    // A row without an opener does nothing, even when it is reached by its key.
    if (!c.open)
        return;
    // Card-key rows open only for the two card kinds named here; with any other kind they return
    // without a message.
    if (c.before == BeforeOpening::CardKeyKinds && m_ctx.cardKind != cardtext::kindIc4442() &&
        m_ctx.cardKind != cardtext::kindMifare())
        return;
    // c refers to runCommand's copy, which outlives this call. The before-steps run inside the
    // pause, so with a paused row the access-code prompt and recipient refill already happen with
    // the card poll stopped.
    const auto open = [this, &c] {
        // When AskAccessCode does not return ok, nothing opens.
        if (c.before == BeforeOpening::AccessCode && !AskAccessCode(m_ctx, this).ok)
            return;
        if (c.before == BeforeOpening::RefillSmsRecipients)
            refillSmsRecipients(m_ctx.db());
        c.open(m_ctx, this);
    };
    if (c.polling == Polling::Runs)
        open();
    else
        withPollingPaused(open);
}

void TfrmVIPMain::withPollingPaused(const std::function<void()> &run)
{
    // No card is read behind a window opened from here.
    const bool wasPolling = m_cardTimer.isActive();
    m_cardTimer.stop();
    // The destructor restarts the timer even when run throws, and only if it was running before.
    // As a result, nested pauses keep it stopped until the outermost one ends.
    struct Restart {
        QTimer &timer;
        bool on;
        ~Restart()
        {
            if (on)
                timer.start();
        }
    } restart{m_cardTimer, wasPolling};
    run();
}

// Null for rows without a tool button or for unknown ids.
QToolButton *TfrmVIPMain::toolButton(const QString &id) const
{
    return m_buttons.value(id);
}

QMenu *TfrmVIPMain::topMenu(const QString &caption) const
{
    return m_menus.value(caption);
}

QAction *TfrmVIPMain::menuItem(const QString &id) const
{
    return m_items.value(id);
}

void TfrmVIPMain::lockScreen()
{
    RunScreenLock(m_ctx, this);
}

void TfrmVIPMain::openHelpFile()
{
    const QString file = shop::helpFile(m_ctx);
    // The help file opens only if it exists as a regular file; otherwise nothing happens and no
    // message is shown.
    if (QFileInfo(file).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TfrmVIPMain::openHomePage()
{
    // Only a web address is handed to the desktop, never a file or a program.
    const QUrl url = desktop::homePageUrl(m_shop.cpWeb);
    // Both an invalid and an empty result open nothing.
    if (url.isValid() && !url.isEmpty())
        QDesktopServices::openUrl(url);
}

// The look is applied and the colours redrawn before it is stored, so if storing throws, the new
// look stays on screen and runCommand reports the error.
void TfrmVIPMain::chooseSkin(int index)
{
    looks::applyLook(index);
    applySkinColours();
    skin::storeSkin(m_ctx.db(), index);
}

void TfrmVIPMain::applySkinColours()
{
    const looks::Look &look = looks::look(looks::currentLook());
    QPalette top = m_topPanel->palette();
    top.setColor(QPalette::Window, look.topPanel);
    top.setColor(QPalette::ButtonText, look.buttonText);
    m_topPanel->setPalette(top);
    QPalette client = m_client->palette();
    client.setColor(QPalette::Window, look.client);
    m_client->setPalette(client);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, look.title);
    m_title->setPalette(title);
    QPalette group = m_lookupGroup->palette();
    group.setColor(QPalette::Window, look.window);
    m_lookupGroup->setPalette(group);
    // The three coloured fields take the new look's alert and emphasis colours, using the colour
    // choices from the last lookup.
    const CardPanel &p = m_lookup.panel();
    colourField(m_fedtExpiry, p.expiryColour);
    colourField(m_fedtState, p.stateColour);
    colourField(m_fedtBirthday, p.birthdayColour);
}

// ---------------------------------------------------------------- lookup

void TfrmVIPMain::lookUp(CardLookup::By by, QLineEdit *field)
{
    try {
        // lookup may prompt the operator itself. On a database error the panel keeps what it
        // showed before.
        m_lookup.lookup(by, field->text(), *m_prompter);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    showPanel(m_lookup.panel());
    // A found member puts focus on the card number with its text selected, so the next typed or
    // read number replaces it.
    if (!m_lookup.customerId().isEmpty()) {
        m_fedtCardNo->setFocus();
        m_fedtCardNo->selectAll();
    }
}

void TfrmVIPMain::showPanel(const CardPanel &p)
{
    m_fedtCardNo->setText(p.cardNo);
    m_fedtBalance->setText(p.balance);
    m_fedtType->setText(p.cardType);
    m_fedtName->setText(p.name);
    m_fedtIdentity->setText(p.identityNo);
    m_fedtExpiry->setText(p.expiry);
    m_fedtBirthday->setText(p.birthday);
    m_fedtTelephone->setText(p.telephone);
    m_fedtPoints->setText(p.points);
    m_fedtNotes->setPlainText(p.notes);
    m_fedtState->setText(p.state);
    colourField(m_fedtExpiry, p.expiryColour);
    colourField(m_fedtState, p.stateColour);
    colourField(m_fedtBirthday, p.birthdayColour);
    QPixmap photo;
    // A missing or unreadable photo clears the box, so no earlier member's photo remains.
    if (!p.photoFile.isEmpty() && photo.load(p.photoFile) && !photo.isNull())
        m_photo->setPixmap(photo.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        m_photo->clear();
}

void TfrmVIPMain::colourField(QWidget *field, TextColour colour)
{
    const looks::Look &look = looks::look(looks::currentLook());
    QPalette p = field->palette();
    switch (colour) {
    case TextColour::Black:
        // Black means the application's normal text colour, not literal black, so it stays
        // readable in dark looks.
        p.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
        break;
    case TextColour::Red:
        p.setColor(QPalette::Text, look.alert);
        break;
    case TextColour::Navy:
        p.setColor(QPalette::Text, look.emphasis);
        break;
    }
    field->setPalette(p);
}

void TfrmVIPMain::saveNotes()
{
    Outcome done;
    try {
        done = m_lookup.saveNotes(m_fedtCardNo->text(), m_fedtNotes->toPlainText(), *m_prompter);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    // saveNotes tells where focus goes next: the cleared card number for a new entry, or back to
    // the notes. Any other value leaves focus where it is.
    if (done.focus == CardLookup::fieldCardNo()) {
        m_fedtCardNo->clear();
        m_fedtCardNo->setFocus();
    } else if (done.focus == CardLookup::fieldNotes()) {
        m_fedtNotes->setFocus();
    }
}

void TfrmVIPMain::readOrModify()
{
    if (m_ctx.cardKind == cardtext::kindIc4442()) {
        const CardReadResult read = readCardNumber(m_reader, *m_prompter, CardKeyMessages::mainWindow());
        // A stopped read ends the action with no lookup.
        if (read.stopped())
            return;
        // A number that could not be read leaves the typed one in place.
        if (read.isRead())
            m_fedtCardNo->setText(read.number);
        // Looks up whatever number the field now holds, read or typed. An empty field gives no
        // lookup.
        if (!m_fedtCardNo->text().isEmpty())
            lookUp(CardLookup::By::CardNumber, m_fedtCardNo);
        return;
    }
    // Without an editor this button does nothing for non-4442 kinds; updateCommandStates keeps it
    // disabled then.
    if (!m_memberEditor)
        return;
    CardLookup::MemberChoice choice;
    try {
        choice = m_lookup.memberToModify(m_fedtCardNo->text(), *m_prompter);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    // On refusal, focus returns to the card number, which is cleared first when the lookup asked
    // for it.
    if (!choice.ok) {
        if (choice.clearCardNo)
            m_fedtCardNo->clear();
        m_fedtCardNo->setFocus();
        return;
    }
    // The editor is copied before it runs, so a setMemberEditor call during editing does not
    // replace the callable that is running.
    const MemberEditor editor = m_memberEditor;
    withPollingPaused([&] { editor(m_ctx, this, choice.customerId); });
}

void TfrmVIPMain::printCardInfo()
{
    CardInfoReceipt receipt;
    receipt.cardNo = m_fedtCardNo->text();
    receipt.name = m_fedtName->text();
    receipt.cardType = m_fedtType->text();
    receipt.state = m_fedtState->text();
    receipt.balance = m_fedtBalance->text();
    receipt.points = m_fedtPoints->text();
    receipt.expiry = m_fedtExpiry->text();
    // Prints whatever the panel fields show right now, including text the operator typed.
    const Outcome done = receipt.print(m_ctx, *m_prompter);
    if (done.focus == CardLookup::fieldCardNo()) {
        m_fedtCardNo->clear();
        m_fedtCardNo->setFocus();
    }
}

// ---------------------------------------------------------------- devices

void TfrmVIPMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Start-up work runs on the first show only; later shows skip it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        firstShowing();
    }
}

void TfrmVIPMain::firstShowing()
{
    // Start-up windows open before the devices, and the card key is given to the reader before
    // openCardReader opens it.
    openStartUpWindows(m_ctx, this);
    m_reader.cardKey = m_ctx.cardKey;
    if (usesCardReader(m_ctx.cardKind))
        m_fbtnRead->setFocus();
    openCardReader(m_ctx.cardKind, m_reader);
    m_callerId.open();
    showDevices();
}

void TfrmVIPMain::showDevices()
{
    // The reader line names a reader only for the kinds that open one.
    const QString reader = usesCardReader(m_ctx.cardKind) ? m_reader.statusText() : u("读卡器: 无");
    // One line for both devices, e.g. the reader status, two spaces, then the caller-ID status.
    m_devicePanel->setText(reader + u("  ") + m_callerId.statusText());
}

void TfrmVIPMain::pollCallerId()
{
    // Only a number returned by poll() overwrites the telephone field; an empty result leaves it
    // as it is.
    if (const std::optional<QString> number = m_callerId.poll())
        m_fedtTelephone->setText(*number);
}

void TfrmVIPMain::pollContactlessCard()
{
    // A tick that comes while the last one shows a message is skipped.
    if (m_cardTickBusy || m_ctx.cardKind != cardtext::kindMifare())
        return;
    // Restores m_cardTickBusy to false when the tick ends, including early returns and exceptions.
    // While a lookup message is open, later ticks see it still set and skip.
    const QScopedValueRollback busy(m_cardTickBusy, true);
    const CardReadResult read = readMainWindowContactlessCard(m_reader);
    if (!read.isRead())
        return;
    // The read number is shown even if the lookup that follows fails.
    m_fedtCardNo->setText(read.number);
    bool found = false;
    try {
        found = m_lookup.lookupReadCard(read.number, *m_prompter);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    showPanel(m_lookup.panel());
    // Beeps after each completed lookup, whether the card was found or not; a database error
    // returns before the beep.
    m_reader.dcBeep(CardReader::beepTime);
    if (found) {
        m_fedtCardNo->setFocus();
        m_fedtCardNo->selectAll();
    }
}

// ---------------------------------------------------------------- status

void TfrmVIPMain::readShopTexts(bool reportErrors)
{
    try {
        m_shop = shop::readShopInfo(m_ctx.db());
    } catch (const DbError &e) {
        // The status timer keeps what it showed last.
        if (reportErrors)
            m_prompter->error(e.text());
    }
}

void TfrmVIPMain::applyShopTexts()
{
    setWindowTitle(shop::welcomeText(m_shop.softMainName));
    m_title->setText(m_shop.softMainName);
    m_title->adjustSize();
    centreTitle();
    // The context's support text is rebuilt from the base text and the current shop info every
    // time this runs.
    m_ctx.supportText = shop::supportLine(m_baseSupportText, m_shop);
}

// Runs once a second: re-reads the shop settings without messages, then refreshes the title,
// status panels and work area.
void TfrmVIPMain::refreshStatus()
{
    readShopTexts(false);
    applyShopTexts();
    m_operatorPanel->setText(shop::operatorPanelText(m_ctx.operatorId));
    m_timePanel->setText(shop::timePanelText(m_ctx.now()));
    m_supportPanel->setText(shop::supportPanelText(m_ctx.supportText));
    updateWorkArea();
}

void TfrmVIPMain::centreTitle()
{
    // Centred horizontally, and clamped at 0 when the title is wider than the panel. For example,
    // a panel 800 wide and a title 500 wide give x = 150.
    m_title->move(qMax(0, (m_client->width() - m_title->width()) / 2), titleTop);
}

void TfrmVIPMain::updateWorkArea()
{
    // Where the panels really are on the screen, after the window manager
    // placed and decorated the window: a maximised list covers the client
    // panel from its top down to the quick lookup group.
    const QPoint client = m_client->mapToGlobal(QPoint(0, 0));
    const QPoint group = m_lookupGroup->mapToGlobal(QPoint(0, 0));
    // The height is the gap from the client top to the lookup group top, in screen coordinates.
    // For example, a client at y 100 and a group at y 520 give 420.
    m_ctx.workArea = WorkArea{client.x(), client.y(), group.y() - client.y()};
}

bool TfrmVIPMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        centreTitle();
    if (watched == m_fedtNotes && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only plain Return or Enter saves; with Shift or Ctrl held, the key is passed on to the
        // notes box.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            saveNotes();
            // Returning true consumes the key, so no line break is inserted.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmVIPMain::closeEvent(QCloseEvent *event)
{
    // Once the exit was confirmed, later close requests are accepted without asking again.
    if (m_exitConfirmed) {
        event->accept();
        return;
    }
    // A second request while the question is open is not a second question.
    if (m_asking) {
        event->ignore();
        return;
    }
    m_asking = true;
    // m_asking stays set while the question is open, since another close request can arrive during
    // it.
    const bool leave = m_prompter->ask(QStringLiteral("是否退出本系统?"));
    m_asking = false;
    if (!leave) {
        event->ignore();
        return;
    }
    // Polling stops before the reader closes, so no tick uses a closed reader.
    m_cardTimer.stop();
    closeCardReader(m_ctx.cardKind, m_reader);
    try {
        // A failed log write is reported, but the window still closes.
        WriteOpLog(m_ctx.db(), m_ctx.operatorId, purviews::Exit, resultSuccess(), QStringLiteral("当前用户,退出系统."));
    } catch (const DbError &e) {
        // The exit goes on: a till that cannot log must still be closable.
        m_prompter->error(e.text());
    }
    m_exitConfirmed = true;
    m_statusTimer.stop();
    m_callerIdTimer.stop();
    event->accept();
    // Emitted only after the exit was confirmed and the timers were stopped.
    emit exitConfirmed();
}

} // namespace hy
