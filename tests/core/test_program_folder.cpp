// Where a shop lives, and the desktop launcher that makes it on first use.
#include "core/app_context.h"
#include "core/program_folder.h"
#include "core/shop_info.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Returns a path's permission bits as read by stat, or -1 if stat fails.
int mode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

// Holds a child run's exit code and merged output. exitCode stays -1 when the child did not exit
// normally.
struct Run {
    int exitCode = -1;
    QString out;
};

// Runs the program named by the environment variable `program` with
// HUIYUAN_HOME set to `home`.
Run run(const char *program, const QString &home, const QStringList &args, const QString &newShop = {})
{
    // The executable's path comes from the named environment variable. If that variable is unset,
    // the run ends at once.
    const QString path = qEnvironmentVariable(program);
    if (path.isEmpty())
        qFatal("%s does not name the program to run", program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HUIYUAN_HOME"_s, home);
    // An empty newShop removes HUIYUAN_NEW_SHOP, so a value inherited from the test's own
    // environment cannot reach the child.
    if (newShop.isEmpty())
        env.remove(u"HUIYUAN_NEW_SHOP"_s);
    else
        env.insert(u"HUIYUAN_NEW_SHOP"_s, newShop);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, args);
    // The child gets at most fifty seconds, and a hang ends the run.
    if (!p.waitForFinished(50000))
        qFatal("%s did not finish", program);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Counts CardInfo rows through a read-only connection named count, giving -1 when the file will
// not open or the query fails. The inner block drops the QSqlDatabase before removeDatabase runs.
int cardCount(const QString &database)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"count"_s);
        db.setDatabaseName(database);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(u"SELECT count(*) FROM CardInfo"_s, db);
            if (q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(u"count"_s);
    return n;
}

} // namespace

class ProgramFolderTest : public QObject {
    Q_OBJECT
private slots:
    void chosenFolder_data();
    void chosenFolder();
    void madeForItsOwnerOnly();
    void helpFile_data();
    void helpFile();
    void initMakesTheShopFolder();
    void launcherMakesTheShopOnce();
    void launcherRefusesAnUnknownAnswer();
};

void ProgramFolderTest::chosenFolder_data()
{
    QTest::addColumn<QString>("homeVariable");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("expected");
    // HUIYUAN_HOME wins and is cleaned to a path ending in one slash. Without it, an uninstalled
    // program uses its own folder. An installed one uses dataHome/huiyuan, or
    // ~/.local/share/huiyuan when dataHome is empty.
    QTest::newRow("HUIYUAN_HOME over the installed rule")
        << u"/srv/shop/"_s << true << u"/home/a/.local/share"_s << u"/srv/shop/"_s;
    QTest::newRow("HUIYUAN_HOME is made clean") << u"/srv//shop/./x/.."_s << false << QString() << u"/srv/shop/"_s;
    QTest::newRow("a built or unpacked copy keeps its shop beside it")
        << QString() << false << u"/home/a/.local/share"_s << u"/opt/till/bin/"_s;
    QTest::newRow("installed: the user's data folder")
        << QString() << true << u"/home/a/.data"_s << u"/home/a/.data/huiyuan/"_s;
    QTest::newRow("installed, no data folder known")
        << QString() << true << QString() << QDir::homePath() + u"/.local/share/huiyuan/"_s;
}

void ProgramFolderTest::chosenFolder()
{
    QFETCH(QString, homeVariable);
    QFETCH(bool, installed);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);
    // The program folder /opt/till/bin is the same in every row; only the variable, the installed
    // flag and the data folder change.
    const program_folder::Where where{homeVariable, u"/opt/till/bin"_s, installed, dataHome};
    QCOMPARE(program_folder::choose(where), expected);
}

void ProgramFolderTest::madeForItsOwnerOnly()
{
    QTemporaryDir tmp;
    const QString outer = tmp.path() + u"/share"_s;
    const QString shop = outer + u"/huiyuan"_s;
    QVERIFY(QDir().mkdir(tmp.path() + u"/open"_s));
    // A folder with wider permissions is made, and its mode is read back before make runs, so the
    // later comparison relies on no assumed bits.
    QFile::setPermissions(tmp.path() + u"/open"_s, QFileDevice::Permissions(0x7755));
    const int openMode = mode(tmp.path() + u"/open"_s);

    QString why;
    // make also creates the missing parent, and both the new parent and the shop folder end up at
    // 0700.
    QVERIFY2(program_folder::make(shop, &why), qPrintable(why));
    QCOMPARE(mode(outer), 0700);
    QCOMPARE(mode(shop), 0700);
    // A folder that is there keeps its mode.
    QVERIFY(program_folder::make(tmp.path() + u"/open"_s, &why));
    QCOMPARE(mode(tmp.path() + u"/open"_s), openMode);

    // A file where the folder should be is refused with its name.
    QFile f(tmp.path() + u"/file"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!program_folder::make(tmp.path() + u"/file"_s, &why));
    QVERIFY2(why.contains(tmp.path() + u"/file"_s), qPrintable(why));
    // A path beneath a regular file cannot be made either.
    QVERIFY(!program_folder::make(tmp.path() + u"/file/huiyuan"_s, &why));
}

void ProgramFolderTest::helpFile_data()
{
    QTest::addColumn<bool>("shopHasOwn");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    // The shop folder's own mirn.chm wins, then the installed help.html. When neither exists, the
    // shop path is still returned.
    QTest::newRow("the shop's own") << true << true << u"shop/mirn.chm"_s;
    QTest::newRow("the installed manual") << false << true << u"share/help.html"_s;
    QTest::newRow("none") << false << false << u"shop/mirn.chm"_s;
}

void ProgramFolderTest::helpFile()
{
    QFETCH(bool, shopHasOwn);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath(u"shop"_s) && QDir(tmp.path()).mkpath(u"share"_s));
    const auto touch = [&](const QString &name) {
        QFile f(tmp.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (shopHasOwn)
        touch(u"shop/mirn.chm"_s);
    if (installed)
        touch(u"share/help.html"_s);
    AppContext ctx;
    // programDir ends with a slash, as chosen folders do.
    ctx.programDir = tmp.filePath(u"shop/"_s);
    QCOMPARE(shop::helpFile(ctx, tmp.filePath(u"share"_s)), tmp.filePath(expected));
}

void ProgramFolderTest::initMakesTheShopFolder()
{
    QTemporaryDir tmp;
    const QString shop = tmp.path() + u"/share/huiyuan"_s;
    // Init with a home two levels below an existing folder creates both levels owner-only, with
    // the database inside.
    const Run r = run("HUIYUAN_ADMIN", shop, {u"init"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QCOMPARE(mode(tmp.path() + u"/share"_s), 0700);
    QCOMPARE(mode(shop), 0700);
    QVERIFY(QFile::exists(shop + u"/data/DozIrezIdo.dat"_s));
}

// The till is started with `--open ?`, which lists its commands and ends
// before it opens anything: what the launcher hands over shows in the
// output and the exit status, and no window stays open.
void ProgramFolderTest::launcherMakesTheShopOnce()
{
    QTemporaryDir tmp;
    const QString shop = tmp.path() + u"/huiyuan"_s;
    const QString database = shop + u"/data/DozIrezIdo.dat"_s;

    // Exit code 2 comes from --open ?, which lists the commands and stops. card-issue in the
    // output shows the till got that far after the launcher made the demo shop with its 12 cards.
    Run r = run("HUIYUAN_START", shop, {u"--new-shop"_s, u"demo"_s, u"--open"_s, u"?"_s});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.contains(u"card-issue"_s), qPrintable(r.out));
    QCOMPARE(mode(shop), 0700);
    QCOMPARE(cardCount(database), 12);

    // A shop with its database is used as it is, whatever the answer says.
    const QByteArray before = [&] {
        QFile f(database);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // HUIYUAN_NEW_SHOP says empty here, yet the existing database must come out byte for byte the
    // same.
    r = run("HUIYUAN_START", shop, {u"--open"_s, u"?"_s}, u"empty"_s);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.contains(u"card-issue"_s), qPrintable(r.out));
    QFile f(database);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);

    // The answer from the environment, an empty shop.
    const QString other = tmp.path() + u"/other"_s;
    // With no shop in that folder, the empty answer from the environment makes one with no cards.
    r = run("HUIYUAN_START", other, {u"--open"_s, u"?"_s}, u"empty"_s);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(cardCount(other + u"/data/DozIrezIdo.dat"_s), 0);
}

void ProgramFolderTest::launcherRefusesAnUnknownAnswer()
{
    QTemporaryDir tmp;
    const QString shop = tmp.path() + u"/huiyuan"_s;
    // An answer the launcher does not know is refused with exit code 2 and named in the output,
    // and no shop folder is made.
    const Run r = run("HUIYUAN_START", shop, {u"--new-shop"_s, u"full"_s});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.contains(u"full"_s), qPrintable(r.out));
    QVERIFY(!QFile::exists(shop));
}

QTEST_GUILESS_MAIN(ProgramFolderTest)
#include "test_program_folder.moc"
