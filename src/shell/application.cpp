#include "application.h"

#include "core/app_context.h"
#include "core/data_module.h"
#include "core/db_error.h"
#include "core/oplog.h"
#include "core/purviews.h"
#include "core/shop_info.h"
#include "devices/cups/cups_spooler.h"
#include "devices/till_devices.h"
#include "login_dialog.h"
#include "main_window.h"
#include "widgets/message_box_prompter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

namespace hy {

namespace {

// Qt's own texts (standard buttons, context menus) in Chinese.
void loadQtTranslations(QApplication &app)
{
    auto *qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
    else
        delete qt;
}

// A default font that has the Chinese glyphs, keeping the platform's size.
void useChineseFont()
{
    const QStringList preferred = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Zen Hei"),
                                   QStringLiteral("AR PL UMing CN")};
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    QStringList families;
    for (const QString &f : preferred)
        if (installed.contains(f))
            families << f;
    if (families.isEmpty() && !installed.isEmpty())
        families << installed.first();
    if (families.isEmpty())
        return;
    QFont f = QApplication::font();
    f.setFamilies(families);
    QApplication::setFont(f);
}

// `--open <command id>`: the command the main window runs once after the
// sign-in, as if the operator chose it (used to reach a window directly, for
// instance to take its screenshot). Returns false after telling what is wrong.
bool readStartCommand(const QStringList &arguments, QString *command)
{
    QCommandLineParser parser;
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Runs the main window command <id> once after signing in."),
                                  QStringLiteral("id"));
    parser.addOption(open);
    QTextStream err(stderr);
    if (!parser.parse(arguments)) {
        err << parser.errorText() << Qt::endl;
        return false;
    }
    *command = parser.value(open);
    if (!command->isEmpty() && !findMainCommand(*command)) {
        err << QStringLiteral("huiyuan: no command \"%1\"; the commands are:").arg(*command) << Qt::endl;
        for (const MainCommand &c : mainCommands())
            err << QStringLiteral("  %1  %2").arg(c.id, -20).arg(c.caption) << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int runApplication(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("huiyuan"));
    loadQtTranslations(app);
    useChineseFont();
    QString startCommand;
    if (!readStartCommand(QApplication::arguments(), &startCommand))
        return 2;

    AppContext ctx;
    ctx.programDir = AppContext::defaultProgramDir();
    ctx.setConfig(Config::load(ctx.configPath()));
    ctx.setSpooler(std::make_shared<CupsSpooler>());
    useNoDevices(ctx);
    DataModule dm(ctx);
    MessageBoxPrompter prompter;
    QString settingsError;
    if (!dm.create(&settingsError)) {
        prompter.error(dm.connectFailedText());
        return 1;
    }
    if (!settingsError.isEmpty())
        prompter.error(settingsError);

    const QString icon = shop::iconFile(ctx);
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));

    if (!RunLogin(ctx))
        return 0;

    // The devices named in config.ini; the main window opens them when it
    // is first shown.
    useConfiguredDevices(ctx);

    TfrmVIPMain mainWindow(ctx);
    QObject::connect(&mainWindow, &TfrmVIPMain::exitConfirmed, &app, &QApplication::quit, Qt::QueuedConnection);
    // The normal size is the whole screen as well, for desktops that do not
    // maximise windows themselves.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    mainWindow.activateWindow();
    // The start-up opened the file after the quick checks; the full check
    // reads every page behind the running till and warns when it fails.
    dm.startFullCheck([&app, &ctx, &prompter](const QString &fault) {
        if (fault.isEmpty())
            return;
        QMetaObject::invokeMethod(
            &app,
            [&ctx, &prompter, fault] {
                QTextStream(stderr) << QStringLiteral("huiyuan: ") << fault << Qt::endl;
                try {
                    WriteOpLog(ctx.db(), ctx.operatorId, purviews::SignIn, resultFailure(),
                               QStringLiteral("数据库文件检查未通过:") + fault);
                } catch (const DbError &) {
                    // Shown all the same.
                }
                prompter.warn(DataModule::fullCheckWarning(fault));
            },
            Qt::QueuedConnection);
    });
    if (!startCommand.isEmpty())
        QTimer::singleShot(0, &mainWindow, [&mainWindow, startCommand] {
            if (mainWindow.canChoose(startCommand))
                mainWindow.runCommand(startCommand);
            else
                QTextStream(stderr) << QStringLiteral("huiyuan: operator cannot choose \"%1\"").arg(startCommand)
                                    << Qt::endl;
        });
    return QApplication::exec();
}

} // namespace hy
