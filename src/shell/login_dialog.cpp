/*
 * Builds the modal sign-in dialog and runs it. The dialog shows a picture and welcome line taken
 * from the shop settings, an operator list, a password field, and login and help buttons that F5
 * and F1 also click. The constructor lays out the widgets and ends by calling load(), which reads
 * the shop info and operator names; on a database error it reports the error and the dialog still
 * opens with default values. attemptSignIn passes the chosen name and typed password to signIn and
 * accepts only on success. RunLogin wraps the dialog in a modal exec.
 */
#include "login_dialog.h"

#include "admin/sign_in.h"
#include "core/db_error.h"
#include "core/shop_info.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

namespace {

// Bounds for the login picture. A larger picture is scaled down into this box keeping its aspect
// ratio, so 840x180 becomes 420x90.
constexpr int pictureMaxWidth = 420;
constexpr int pictureMaxHeight = 180;

} // namespace

// The URL opener defaults to the desktop handler; setUrlOpener can replace it before openHelp uses
// it.
TfrmYHDL::TfrmYHDL(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    // Every message of this dialog goes through m_prompter, so the caller's prompter is installed
    // before load() can report anything.
    m_prompter.set(prompter);

    setWindowTitle(QStringLiteral("系统登录"));
    setObjectName(QStringLiteral("TfrmYHDL"));
    // Fixed-size dialog whose title bar has only a close button; with SetFixedSize below, the user
    // cannot resize it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    // Stays hidden until load() finds a readable picture, so no empty space is reserved for it.
    m_picture->hide();

    m_welcome = new QLabel(this);
    m_welcome->setObjectName(QStringLiteral("welcome"));
    m_welcome->setAlignment(Qt::AlignCenter);
    QFont big = m_welcome->font();
    // Welcome text is bold, at one and a half times the default point size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_welcome->setFont(big);

    m_operators = new QComboBox(this);
    m_operators->setObjectName(QStringLiteral("operators"));
    m_operators->setEditable(false);
    m_operators->setMinimumWidth(200);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *accountLabel = new QLabel(QStringLiteral("帐号:"), this);
    accountLabel->setBuddy(m_operators);
    auto *passwordLabel = new QLabel(QStringLiteral("密码:"), this);
    passwordLabel->setBuddy(m_password);

    m_login = new QPushButton(QStringLiteral("登录(F5)"), this);
    m_login->setObjectName(QStringLiteral("login"));
    m_help = new QPushButton(QStringLiteral("帮助(F1)"), this);
    m_help->setObjectName(QStringLiteral("help"));
    // Enter is handled per field below; a focused button still takes it.
    for (QPushButton *b : {m_login, m_help}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }

    auto *form = new QFormLayout;
    form->addRow(accountLabel, m_operators);
    form->addRow(passwordLabel, m_password);
    form->setContentsMargins(40, 8, 40, 8);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(m_help);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    layout->addWidget(m_welcome);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog follow the layout's size hint, so showing the picture in
    // load() grows the dialog to fit it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in the operator list goes to the password; there it signs in.
    auto *chain = new EnterChain(this);
    chain->setFields({m_operators, m_password});
    // The last field clicks Login rather than calling attemptSignIn, so Enter, F5 and the button
    // all go through the clicked signal.
    chain->setOnLast([this] { m_login->click(); });

    connect(m_login, &QPushButton::clicked, this, &TfrmYHDL::attemptSignIn);
    connect(m_help, &QPushButton::clicked, this, &TfrmYHDL::openHelp);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, m_login, &QPushButton::click);
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, m_help, &QPushButton::click);

    setTabOrder(m_operators, m_password);
    setTabOrder(m_password, m_login);
    setTabOrder(m_login, m_help);

    // load() runs last, after every widget it fills (welcome, picture, operators) exists.
    load();
}

TfrmYHDL::~TfrmYHDL() = default;

void TfrmYHDL::load()
{
    ShopInfo info;
    QStringList names;
    try {
        info = shop::readShopInfo(m_ctx.db());
        names = operatorNames(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_welcome->setText(shop::welcomeText(info.softMainName));

    // A missing or unreadable picture leaves the dialog without one.
    const QString file = shop::existingProgramFile(m_ctx, info.dltp);
    QPixmap picture;
    // The picture stays hidden if there is no file name, if loading fails, or if the image is
    // null.
    if (!file.isEmpty() && picture.load(file) && !picture.isNull()) {
        if (picture.width() > pictureMaxWidth || picture.height() > pictureMaxHeight)
            picture = picture.scaled(pictureMaxWidth, pictureMaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_picture->setPixmap(picture);
        m_picture->show();
    }

    m_operators->addItems(names);
    // Preselects the first operator. With no names the list stays empty, and currentText() gives
    // an empty name at sign-in.
    if (!names.isEmpty())
        m_operators->setCurrentIndex(0);
}

void TfrmYHDL::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program resizes the dialog, centres it and focuses the
    // password; a spontaneous show from the window system does not.
    if (!event->spontaneous()) {
        adjustSize();
        centreOnScreen(this);
        m_password->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmYHDL::attemptSignIn()
{
    if (signIn(m_ctx, *m_prompter, {m_operators->currentText(), m_password->text()})) {
        accept();
        return;
    }
    // On failure, focus returns to the password with its text selected, so a retry overwrites it.
    m_password->setFocus(Qt::OtherFocusReason);
    m_password->selectAll();
}

void TfrmYHDL::openHelp()
{
    // The path comes from shop::helpFile, and the opener's bool result is not used.
    m_openUrl(QUrl::fromLocalFile(shop::helpFile(m_ctx)));
}

bool RunLogin(AppContext &ctx, QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when RunLogin returns. The result is true
    // only when exec ended through accept().
    TfrmYHDL dialog(ctx, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace hy
