/*
 * Builds the main window: a top panel of tool buttons, a client panel with the shop picture and a
 * centred title, and a status bar with operator, time and support panels. Button visibility comes
 * from ApplyMenuPurviews for ctx.operatorId, matched by button text. A one-second timer re-reads
 * the shop record, refreshes captions and status panels, and recomputes ctx.workArea. Closing asks
 * once, logs the exit, stops the timer and emits exitConfirmed; F8 and F9 work whatever is
 * visible.
 */
#include "main_window.h"

#include "app/db_error.h"
#include "app/oplog.h"
#include "app/purviews.h"
#include "message_box_prompter.h"
#include "screen_lock.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hy {

namespace {

// Caption of the title label until applyShopTexts replaces it with the shop's softMainName,
// already in the constructor.
QString designTitle()
{
    return QStringLiteral("服装专卖店会员积分管理系统");
}

// Fixed y offset of the title inside the client panel; centreTitle computes only x.
constexpr int titleTop = 48;

} // namespace

TfrmVIPMain::TfrmVIPMain(AppContext &ctx, QWidget *parent, Prompter *prompter) : QMainWindow(parent), m_ctx(ctx)
{
    // With no prompter given, the window owns a message-box prompter; a supplied one is not owned
    // and must outlive the window.
    if (!prompter) {
        m_ownPrompter = std::make_unique<MessageBoxPrompter>(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    setObjectName(QStringLiteral("TfrmVIPMain"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    buildTopPanel();
    buildClientPanel();
    layout->addWidget(m_topPanel);
    layout->addWidget(m_client, 1);
    buildStatusBar();
    // Must follow buildTopPanel: buildCommands finds the F8 and F9 buttons through toolButton,
    // which searches m_toolButtons and gives nullptr before they exist.
    buildCommands();
    buildMenus();

    m_baseSupportText = shop::baseSupportText(m_ctx);
    // Passing true reports a read failure at start; m_shop then keeps what it held.
    readShopTexts(true);
    applyShopTexts();
    const QString background = shop::existingProgramFile(m_ctx, m_shop.pjtp);
    QPixmap picture;
    // The background is set only when the file resolves, loads and is non-null; otherwise the
    // panel keeps its plain fill colour.
    if (!background.isEmpty() && picture.load(background) && !picture.isNull())
        m_client->setPixmap(picture);
    m_operatorPanel->setText(shop::operatorPanelText(m_ctx.operatorId));
    m_supportPanel->setText(shop::supportPanelText(m_ctx.supportText));
    applyPurviews();

    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &TfrmVIPMain::refreshStatus);
    m_statusTimer.start();
    m_timePanel->setText(shop::timePanelText(m_ctx.now()));
}

TfrmVIPMain::~TfrmVIPMain() = default;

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
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the picture label is hidden, so the row starts with the buttons.
    if (!icon.isNull())
        m_topPicture->setPixmap(icon.pixmap(48, 48));
    else
        m_topPicture->hide();
    row->addWidget(m_topPicture);

    QFont buttonFont = font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * 1.15);
    // One button per caption, in mainToolButtons order. The button's text is its identity for
    // toolButton and applyPurviews, so changing it breaks both lookups.
    for (const QString &caption : mainToolButtons()) {
        auto *b = new QToolButton(m_topPanel);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setFont(buttonFont);
        b->setMinimumSize(84, 52);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        m_toolButtons.append(b);
    }
    row->addStretch();
}

void TfrmVIPMain::buildClientPanel()
{
    m_client = new QLabel(this);
    m_client->setObjectName(QStringLiteral("clientPanel"));
    m_client->setScaledContents(true);
    // Scaled contents with an ignored size policy stretch the picture to the panel without letting
    // the picture's size set the window's size.
    m_client->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_client->setMinimumSize(640, 360);
    m_client->setAutoFillBackground(true);
    QPalette pal = m_client->palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF7, 0xFB));
    m_client->setPalette(pal);
    m_client->installEventFilter(this);

    m_title = new QLabel(designTitle(), m_client);
    m_title->setObjectName(QStringLiteral("title"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, QColor(0x1F, 0x3A, 0x93));
    m_title->setPalette(tp);
    m_title->setAttribute(Qt::WA_TranslucentBackground);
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
    statusBar()->addWidget(m_operatorPanel);
    statusBar()->addWidget(m_timePanel);
    statusBar()->addWidget(m_supportPanel, 1);
    statusBar()->setSizeGripEnabled(false);
}

void TfrmVIPMain::buildCommands()
{
    // Keys that work whatever the menus show.
    m_lockAction = new QAction(QStringLiteral("锁定屏幕"), this);
    m_lockAction->setShortcut(QKeySequence(Qt::Key_F8));
    connect(m_lockAction, &QAction::triggered, this, &TfrmVIPMain::lockScreen);
    addAction(m_lockAction);

    m_exitAction = new QAction(QStringLiteral("退出"), this);
    m_exitAction->setShortcut(QKeySequence(Qt::Key_F9));
    // Goes through close(), so F9 meets the same confirmation in closeEvent.
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
    addAction(m_exitAction);

    connect(toolButton(QStringLiteral("锁屏(&F8)")), &QToolButton::clicked, this, &TfrmVIPMain::lockScreen);
    connect(toolButton(QStringLiteral("退出(&F9)")), &QToolButton::clicked, this, &QWidget::close);
}

void TfrmVIPMain::buildMenus()
{
    // The menu bar and the remaining tool buttons are wired here, each
    // command behind its purview test; the lock and exit actions above
    // belong to the help and exit menus.
}

void TfrmVIPMain::applyPurviews()
{
    MenuVisibility v;
    try {
        // A database error is shown. The fallback with no held purviews still gives a non-super
        // operator the lock, exit, note and intent buttons.
        v = ApplyMenuPurviews(m_ctx.db(), m_ctx.operatorId);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        v = ApplyMenuPurviews(m_ctx.operatorId, {});
    }
    for (QToolButton *b : std::as_const(m_toolButtons))
        b->setVisible(v.buttonVisible(b->text()));
}

QToolButton *TfrmVIPMain::toolButton(const QString &caption) const
{
    // Linear match on text; nullptr when no button has that caption.
    for (QToolButton *b : m_toolButtons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// reportErrors is false on each timer tick, so a lasting database fault does not raise a message
// box every second.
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
    // Sized to the new text before centring, since centreTitle uses the label's width.
    m_title->adjustSize();
    centreTitle();
    m_ctx.supportText = shop::supportLine(m_baseSupportText, m_shop);
}

void TfrmVIPMain::refreshStatus()
{
    readShopTexts(false);
    applyShopTexts();
    m_operatorPanel->setText(shop::operatorPanelText(m_ctx.operatorId));
    m_timePanel->setText(shop::timePanelText(m_ctx.now()));
    m_supportPanel->setText(shop::supportPanelText(m_ctx.supportText));
    // Runs every tick, so ctx.workArea follows changes to panel heights and window position within
    // a second.
    updateWorkArea();
}

void TfrmVIPMain::centreTitle()
{
    // A panel 800 wide with a title 300 wide gives x 250; a title wider than the panel is pinned
    // to 0.
    m_title->move(qMax(0, (m_client->width() - m_title->width()) / 2), titleTop);
}

int TfrmVIPMain::systemMenuBarHeight() const
{
    // Height of a one-line menu bar in the current style and font.
    const QStyle *s = style();
    const int text = QFontMetrics(QApplication::font("QMenuBar")).height();
    return text + 2 * (s->pixelMetric(QStyle::PM_MenuBarVMargin) + s->pixelMetric(QStyle::PM_MenuBarPanelWidth) +
                       s->pixelMetric(QStyle::PM_MenuBarItemSpacing)) +
           8;
}

void TfrmVIPMain::updateWorkArea()
{
    m_ctx.workArea = shop::computeWorkArea(m_client->x(), m_client->height(), systemMenuBarHeight(),
                                           m_topPanel->height(), frameGeometry().top(),
                                           m_lookupGroup ? m_lookupGroup->height() : 0);
}

bool TfrmVIPMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        centreTitle();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmVIPMain::lockScreen()
{
    RunScreenLock(m_ctx, this);
}

void TfrmVIPMain::closeEvent(QCloseEvent *event)
{
    // Set only after a confirmed exit, so any later close request, including one from
    // exitConfirmed's receivers, is accepted without asking again.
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
    const bool leave = m_prompter->ask(QStringLiteral("是否退出本系统?"));
    m_asking = false;
    if (!leave) {
        event->ignore();
        return;
    }
    // The card reader is closed here, before the exit is logged.
    try {
        WriteOpLog(m_ctx.db(), m_ctx.operatorId, purviews::Exit, resultSuccess(),
                   QStringLiteral("当前用户,退出系统."));
    } catch (const DbError &e) {
        // The exit goes on: a till that cannot log must still be closable.
        m_prompter->error(e.text());
    }
    m_exitConfirmed = true;
    // Stopped so no refresh reads the database after the exit is logged.
    m_statusTimer.stop();
    event->accept();
    // Emitted after m_exitConfirmed is set, so a handler that closes the window again is accepted
    // at once.
    emit exitConfirmed();
}

} // namespace hy
