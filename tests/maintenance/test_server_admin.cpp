// huiyuan-admin on a server database: init, check, backup, restore and
// migrate, run as the shop runs them, with config.ini naming the server.
#include "fixtures/admin_tool.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/shop_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

using test::admin;
using test::Run;

// A shop folder whose config.ini names a new, empty server database.
struct ServerShop {
    ServerShop()
    {
        static std::atomic<int> n{0};
        name = u"adm_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(n++);
        test::TestServer::admin([&](QSqlDatabase &db) { test::TestServer::run(db, u"CREATE DATABASE "_s + name); });
        settings = test::TestServer::settings(name);
        writeConfig(QString());
    }
    ~ServerShop() { test::TestServer::dropDatabase(name); }

    void writeConfig(const QString &passwordFile)
    {
        QFile f(home.filePath(u"config.ini"_s));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write config.ini");
        f.write(u"[数据库]\n类型=postgresql\n主机=%1\n端口=%2\n库名=%3\n用户=%4\n密码文件=%5\n"_s.arg(settings.host)
                    .arg(settings.port)
                    .arg(name, settings.user, passwordFile)
                    .toUtf8());
    }
    Run run(const QStringList &args) const { return admin(home.path(), args); }
    QVariant one(const QString &sql) const
    {
        QVariant v;
        QString why;
        if (!Database::connectServer(settings, QString(), &why, u"peek"_s))
            qFatal("%s", qPrintable(why));
        v = scalar(Database::get(u"peek"_s), sql);
        Database::close(u"peek"_s);
        return v;
    }
    void change(const QString &sql) const { one(sql); }
    // No till is connected any more (a closed session ends on the server a
    // moment after the till lets it go).
    bool alone() const
    {
        QString why;
        if (!Database::connectServer(settings, QString(), &why, u"peek"_s))
            qFatal("%s", qPrintable(why));
        const bool held = ShopLock(Database::get(u"peek"_s)).held();
        Database::close(u"peek"_s);
        return held;
    }

    QTemporaryDir home;
    QString name;
    Config::Server settings;
};

} // namespace

class ServerAdminTest : public QObject {
    Q_OBJECT
private slots:
    void initCheckBackupRestore();
    void migrateCopiesAFileShopAndProvesIt();
    void passwordFileIsChecked();
};

void ServerAdminTest::initCheckBackupRestore()
{
    ServerShop shop;
    Run r = shop.run({u"init"_s, u"--demo"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QVERIFY2(r.out.contains(u"帐目相符"_s), qPrintable(r.out));
    // A second init finds the shop there and leaves it.
    r = shop.run({u"init"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"只能迁移到新建的空数据库"_s), qPrintable(r.out));
    r = shop.run({u"check"_s});
    QVERIFY2(r.exitCode == 0 && r.out.startsWith(u"ok "_s), qPrintable(r.out));

    const QString backup = shop.home.filePath(u"b1.dat"_s);
    r = shop.run({u"backup"_s, backup});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QVERIFY(!(QFileInfo(backup).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    // An existing file is never replaced.
    r = shop.run({u"backup"_s, backup});
    QCOMPARE(r.exitCode, 1);

    // The books found wrong are named, then the backup puts them right.
    const QString card = shop.one(u"SELECT min(CardID) FROM CardInfo"_s).toString();
    shop.change(u"UPDATE CardInfo SET Balance=Balance+100 WHERE CardID='%1'"_s.arg(card));
    r = shop.run({u"check"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"会员卡[%1]"_s.arg(card)), qPrintable(r.out));

    // Refused while another till is connected.
    QString why;
    QVERIFY2(Database::openServer(shop.settings, QString(), &why, u"till"_s), qPrintable(why));
    r = shop.run({u"restore"_s, backup});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"另有1台收银机"_s), qPrintable(r.out));
    Database::close(u"till"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shop.alone(), 10000);

    r = shop.run({u"restore"_s, backup});
    QVERIFY2(r.exitCode == 0 && r.out.contains(u"恢复数据库文件成功."_s), qPrintable(r.out));
    r = shop.run({u"check"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QCOMPARE(shop.one(u"SELECT Description FROM OpLog ORDER BY ID DESC LIMIT 1"_s).toString(),
             u"恢复数据库成功.源数据库名:[%1]"_s.arg(backup));

    // What is not an archive of this system is refused, the data kept.
    const QString junk = shop.home.filePath(u"junk.dat"_s);
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an archive at all");
    f.close();
    r = shop.run({u"restore"_s, junk});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"不是数据库服务器的备份文件"_s), qPrintable(r.out));
    QVERIFY(shop.run({u"check"_s}).exitCode == 0);
}

void ServerAdminTest::migrateCopiesAFileShopAndProvesIt()
{
    // A shop on a file first, with the demo's sales.
    QTemporaryDir fileShop;
    Run r = admin(fileShop.path(), {u"init"_s, u"--demo"_s, u"--members"_s, u"50"_s, u"--days"_s, u"20"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    const QString file = fileShop.filePath(u"data/DozIrezIdo.dat"_s);
    r = admin(fileShop.path(), {u"check"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    const QString fileBooks = r.out.section(u'(', 1);

    ServerShop shop;
    r = shop.run({u"migrate"_s, file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    // The same books, proved on the server.
    QVERIFY2(r.out.contains(fileBooks.trimmed()), qPrintable(r.out + fileBooks));
    // Counters go on after the copied numbers.
    const qlonglong last = shop.one(u"SELECT max(ConsumeSN) FROM ConsumeMaster"_s).toLongLong();
    QCOMPARE(shop.one(u"INSERT INTO ConsumeMaster(CardID) VALUES('x') RETURNING ConsumeSN"_s).toLongLong(), last + 1);
    // Only into an empty database.
    r = shop.run({u"migrate"_s, file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"只能迁移到新建的空数据库"_s), qPrintable(r.out));
    // A value the server cannot hold exactly stops the copy, naming it;
    // the server database is left empty.
    ServerShop other;
    {
        QString why;
        QVERIFY(Database::open(file, &why, u"edit"_s));
        exec(Database::get(u"edit"_s), u"UPDATE ConsumeMaster SET CardType='金卡' WHERE ConsumeSN=1"_s);
        Database::close(u"edit"_s);
    }
    r = other.run({u"migrate"_s, file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"数据表ConsumeMaster第1行的CardType"_s), qPrintable(r.out));
    QCOMPARE(other.one(u"SELECT count(*) FROM information_schema.tables WHERE table_schema='public'"_s).toInt(), 0);
}

void ServerAdminTest::passwordFileIsChecked()
{
    ServerShop shop;
    const QString pw = shop.home.filePath(u"pw.txt"_s);
    QFile f(pw);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Secret-42\n");
    f.close();
    QVERIFY(QFile::setPermissions(pw, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    shop.writeConfig(u"pw.txt"_s);
    Run r = shop.run({u"init"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"chmod 600"_s), qPrintable(r.out));
    QVERIFY(!r.out.contains(u"Secret-42"_s));
    // Readable by its owner only: used (the test server trusts it anyway).
    QVERIFY(QFile::setPermissions(pw, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    r = shop.run({u"init"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QVERIFY(!r.out.contains(u"Secret-42"_s));
}

QTEST_GUILESS_MAIN(ServerAdminTest)
#include "test_server_admin.moc"
