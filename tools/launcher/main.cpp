// huiyuan-start: what the desktop menu runs. A user who has no shop yet is
// asked whether to begin with an empty shop or with the demo shop, and
// huiyuan-admin init creates it; a shop folder that has its database is used
// as it is. Then the till takes over this process, so the desktop sees the
// till itself.
//
//   huiyuan-start [--new-shop empty|demo] [till options…]
//
// --new-shop (or HUIYUAN_NEW_SHOP) answers the question beforehand.
#include "core/database.h"
#include "core/program_folder.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

enum class NewShop { Ask, Empty, Demo, None };

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

const QString kTitle = QStringLiteral("会员积分管理系统");

// The folder of the till and huiyuan-admin: this program's own when both
// are beside it (a build folder), else the one the package puts them in.
QString programsFolder()
{
    const QString own = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (QFileInfo(own + QStringLiteral("huiyuan")).isExecutable() &&
        QFileInfo(own + QStringLiteral("huiyuan-admin")).isExecutable())
        return own;
    return QStringLiteral(HY_INSTALL_BINDIR "/");
}

NewShop answerGiven(const QString &text)
{
    if (text == QLatin1String("empty"))
        return NewShop::Empty;
    if (text == QLatin1String("demo"))
        return NewShop::Demo;
    return NewShop::Ask;
}

NewShop ask(const QString &home)
{
    QMessageBox box(QMessageBox::Question, kTitle,
                    QStringLiteral("还没有店铺数据（%1）。\n\n"
                                   "空白店铺只有系统管理员帐号，用来开始正式营业；"
                                   "演示店铺带有演示的会员、商品和销售，用来熟悉系统。")
                        .arg(home));
    QPushButton *empty = box.addButton(QStringLiteral("建立空白店铺"), QMessageBox::AcceptRole);
    QPushButton *demo = box.addButton(QStringLiteral("建立演示店铺"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(empty);
    box.exec();
    if (box.clickedButton() == empty)
        return NewShop::Empty;
    if (box.clickedButton() == demo)
        return NewShop::Demo;
    return NewShop::None;
}

// Runs huiyuan-admin init; false with what it said when it fails.
bool createShop(const QString &programs, NewShop kind, QString *said)
{
    QStringList args{QStringLiteral("init")};
    if (kind == NewShop::Demo)
        args << QStringLiteral("--demo");
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(programs + QStringLiteral("huiyuan-admin"), args);
    const bool finished = admin.waitForFinished(-1);
    *said = QString::fromLocal8Bit(admin.readAll()).trimmed();
    if (!finished || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0) {
        if (said->isEmpty())
            *said = admin.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList tillArgs = QApplication::arguments().mid(1);
    QString given = qEnvironmentVariable("HUIYUAN_NEW_SHOP");
    if (tillArgs.size() >= 2 && tillArgs.first() == QLatin1String("--new-shop")) {
        given = tillArgs.at(1);
        tillArgs = tillArgs.mid(2);
    }
    if (!given.isEmpty() && answerGiven(given) == NewShop::Ask) {
        err() << "huiyuan-start: --new-shop takes empty or demo, not \"" << given << "\"" << Qt::endl;
        return 2;
    }

    // The till and huiyuan-admin find the same folder by the same rule; it
    // is handed to them all the same, so that the three cannot disagree.
    const QString home = hy::program_folder::choose(hy::program_folder::ofThisProcess());
    qputenv("HUIYUAN_HOME", QFile::encodeName(home));
    const QString programs = programsFolder();

    if (!QFileInfo::exists(home + hy::Database::relativePath())) {
        const NewShop kind = given.isEmpty() ? ask(home) : answerGiven(given);
        if (kind == NewShop::None)
            return 0;
        QString said;
        if (!createShop(programs, kind, &said)) {
            err() << said << Qt::endl;
            if (given.isEmpty())
                QMessageBox::critical(nullptr, kTitle, QStringLiteral("建立店铺数据失败。\n\n") + said);
            return 1;
        }
    }

    const QByteArray till = QFile::encodeName(programs + QStringLiteral("huiyuan"));
    std::vector<QByteArray> held{till};
    for (const QString &a : tillArgs)
        held.push_back(a.toLocal8Bit());
    std::vector<char *> argvTill;
    for (QByteArray &a : held)
        argvTill.push_back(a.data());
    argvTill.push_back(nullptr);
    ::execv(till.constData(), argvTill.data());
    err() << "huiyuan-start: cannot start " << QString::fromLocal8Bit(till) << ": "
          << QString::fromLocal8Bit(std::strerror(errno)) << Qt::endl;
    return 1;
}
