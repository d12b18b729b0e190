// What only a server database has: the same Chinese order as a file, its
// password file, its settings in config.ini, the whole-shop lock.
#include "fixtures/test_env.h"

#include "core/chinese_collation.h"
#include "core/config.h"
#include "core/query_table_model.h"
#include "core/settings.h"
#include "core/shop_lock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hy;
using namespace Qt::StringLiterals;

class ServerDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void chineseOrderIsTheFilesOrder();
    void passwordFileMustBeTheUsersAlone();
    void configNamesTheServerAndTheBranch();
    void wholeShopWaitsForTheOtherTills();
    void listsReadOnSessionsOfTheirOwn();
};

namespace {

QStringList ordered(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = exec(db, u"SELECT CustomerName FROM CustomerInfo ORDER BY "_s + chineseOrder(db, u"CustomerName"_s) +
                               u", CustomerID"_s);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

void ServerDatabaseTest::chineseOrderIsTheFilesOrder()
{
    test::TestEnv server;
    QVERIFY(server.onServer());
    const QStringList names = {u"张三"_s,   u"李四"_s, u"王五"_s,  u"阿明"_s,   u"赵六"_s, u"欧阳修"_s, u"zhang"_s,
                               u"Zhang"_s,  u"ABC"_s,  u"abc"_s,   u"1号"_s,    u"10号"_s, u"2号"_s,    u"长城"_s,
                               u"重庆"_s,   u"银行"_s, u"行走"_s,  u"曾经"_s,   u"ä"_s,    u"a"_s,      u"b"_s,
                               u"（注）"_s, u"-"_s,    u"王 五"_s, u"王五五"_s, u"𠀀"_s,   u""_s};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"order.dat"_s);
    test::TestEnv::createDatabase(path);
    QString why;
    QVERIFY2(Database::open(path, &why, u"file"_s), qPrintable(why));
    const QSqlDatabase file = Database::get(u"file"_s);
    for (qsizetype i = 0; i < names.size(); ++i)
        for (const QSqlDatabase &db : {server.db(), file})
            exec(db, u"INSERT INTO CustomerInfo(CustomerID,CustomerName) VALUES(:id,:n)"_s,
                 {{u":id"_s, u"%1"_s.arg(i, 3, 10, QLatin1Char('0'))}, {u":n"_s, names.at(i)}});
    const QStringList onFile = ordered(file);
    QCOMPARE(ordered(server.db()), onFile);
    // Pinyin order, not code points: 阿 (a) before 李 (li) before 王 (wang).
    QVERIFY(onFile.indexOf(u"阿明"_s) < onFile.indexOf(u"李四"_s));
    QVERIFY(onFile.indexOf(u"李四"_s) < onFile.indexOf(u"王五"_s));
    Database::close(u"file"_s);
}

void ServerDatabaseTest::passwordFileMustBeTheUsersAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pw.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("s3cret-Passw0rd\nsecond line\n");
    f.close();
    QString password, why;
    struct Case {
        QFileDevice::Permissions mode;
        bool accepted;
    } cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
        {QFileDevice::ReadOwner, true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, false},
        {QFileDevice::ReadOwner | QFileDevice::ReadOther, false},
    };
    for (const Case &c : cases) {
        QVERIFY(QFile::setPermissions(path, c.mode));
        password.clear();
        why.clear();
        QCOMPARE(Database::readPasswordFile(path, &password, &why), c.accepted);
        if (c.accepted) {
            QCOMPARE(password, u"s3cret-Passw0rd"_s);
        } else {
            QVERIFY(why.contains(u"chmod 600"_s));
            QVERIFY(password.isEmpty());
        }
        // The password never appears in what the operator is told.
        QVERIFY(!why.contains(u"s3cret"_s));
    }
    QVERIFY(!Database::readPasswordFile(dir.filePath(u"missing.txt"_s), &password, &why));
    QVERIFY(why.contains(u"找不到数据库密码文件"_s));

    // A wrong password reaches the server and is refused there; the message
    // names the server, never the password.
    Config::Server s = test::TestServer::settings(u"postgres"_s);
    s.user = u"no_such_user"_s;
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    s.passwordFile = path;
    QVERIFY(!Database::openServer(s, QString(), &why, u"wrong"_s));
    QVERIFY2(why.startsWith(u"无法连接数据库服务器"_s), qPrintable(why));
    QVERIFY(!why.contains(u"s3cret"_s));
}

void ServerDatabaseTest::configNamesTheServerAndTheBranch()
{
    const Config plain = Config::parse(QByteArray());
    QVERIFY(!plain.database.isServer());
    QVERIFY(plain.branchCode.isEmpty());
    const Config c = Config::parse(u"[数据库]\n类型=PostgreSQL\n主机=10.0.0.5\n端口=6543\n库名=shop\n用户=till2\n"
                                   "密码文件=pw.txt\n[门店]\n编号=0002\n"_s.toUtf8());
    QVERIFY(c.database.isServer());
    QCOMPARE(c.database.host, u"10.0.0.5"_s);
    QCOMPARE(c.database.port, 6543);
    QCOMPARE(c.database.name, u"shop"_s);
    QCOMPARE(c.database.user, u"till2"_s);
    QCOMPARE(c.database.passwordFile, u"pw.txt"_s);
    QCOMPARE(c.branchCode, u"0002"_s);

    // The till's branch names the business rows; an unknown one falls back
    // to the first branch.
    test::TestEnv env;
    exec(env.db(), u"INSERT INTO BM(bmbh,bmmc,DH,dz) VALUES('0002','西湖分店','','')"_s);
    for (const auto &[code, name] :
         {std::pair{u"0002"_s, u"西湖分店"_s}, std::pair{u"0009"_s, u"总店"_s}, std::pair{QString(), u"总店"_s}}) {
        Config withBranch = env.ctx.config();
        withBranch.branchCode = code;
        env.ctx.setConfig(withBranch);
        QVERIFY(LoadSettings(env.ctx).isEmpty());
        QCOMPARE(env.ctx.branchName, name);
    }
}

void ServerDatabaseTest::wholeShopWaitsForTheOtherTills()
{
    test::TestEnv env;
    {
        const ShopLock alone(env.db());
        QVERIFY2(alone.held(), qPrintable(alone.error()));
    }
    // A second till connects: the whole shop is refused to the first.
    QString why;
    QVERIFY2(Database::openServer(env.ctx.config().database, QString(), &why, u"till2"_s), qPrintable(why));
    {
        const ShopLock alone(env.db());
        QVERIFY(!alone.held());
        QVERIFY2(alone.error().contains(u"另有1台收银机"_s), qPrintable(alone.error()));
    }
    // The other till leaves; its session ends on the server a moment later.
    Database::close(u"till2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(ShopLock(env.db()).held(), 10000);
    {
        // While one till has the whole shop, no other connects.
        const ShopLock alone(env.db());
        QVERIFY(alone.held());
        QVERIFY(!Database::openServer(env.ctx.config().database, QString(), &why, u"till3"_s));
        QVERIFY2(why.contains(u"独占数据库"_s), qPrintable(why));
    }
    QVERIFY2(Database::openServer(env.ctx.config().database, QString(), &why, u"till3"_s), qPrintable(why));
    Database::close(u"till3"_s);
}

void ServerDatabaseTest::listsReadOnSessionsOfTheirOwn()
{
    test::TestEnv env;
    QSqlDatabase db = env.db();
    exec(db, u"CREATE TABLE items(id bigint, name text)"_s);
    exec(db, u"INSERT INTO items SELECT g, 'n' || g FROM generate_series(1, 10) g"_s);
    const auto open = [&](QueryTableModel &m, const QString &sql) {
        m.setFetchBatch(2);
        m.setColumns({{.field = u"id"_s, .title = u"编号"_s, .format = CellFormat::Integer}});
        m.setQuery(db, sql);
        m.select();
    };

    // A list reads on with what was there when it opened, whatever the
    // window does meanwhile on its own connection, a rollback included.
    QueryTableModel list;
    open(list, u"SELECT * FROM items ORDER BY id"_s);
    QCOMPARE(list.rowCount(), 2);
    QVERIFY(db.transaction());
    exec(db, u"DELETE FROM items WHERE id > 5"_s);
    QVERIFY(db.rollback());
    exec(db, u"DELETE FROM items WHERE id = 9"_s);
    list.fetchAll();
    QCOMPARE(list.rowCount(), 10);
    QCOMPARE(list.fetchError(), QString());

    // Inside a transaction of the window, a list and its footer see the
    // window's own writes.
    QVERIFY(db.transaction());
    exec(db, u"INSERT INTO items VALUES (11, 'x')"_s);
    QueryTableModel inside;
    inside.setFooterInBackground(true);
    open(inside, u"SELECT * FROM items WHERE id >= 10 ORDER BY id"_s);
    inside.setColumns({{.field = u"id"_s, .title = u"编号"_s, .footer = FooterKind::Count}});
    inside.waitForFooter();
    QCOMPARE(inside.rowCount(), 2);
    QCOMPARE(inside.footerText(0), u"2"_s);
    QVERIFY(db.rollback());

    // A list's session is not another till: the whole shop may still be had.
    QueryTableModel unread;
    open(unread, u"SELECT * FROM items ORDER BY id"_s);
    QVERIFY(unread.canFetchMore());
    {
        const ShopLock alone(db);
        QVERIFY2(alone.held(), qPrintable(alone.error()));
    }
    // Replacing the data stops a list still reading rather than waiting for
    // it for ever; the list tells it was cut off.
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"shop.backup"_s);
    QString why;
    QVERIFY2(Database::backupTo(db, archive, &why), qPrintable(why));
    QVERIFY2(Database::restoreFrom(db, archive, &why), qPrintable(why));
    unread.fetchAll();
    QCOMPARE(unread.rowCount(), 2);
    QVERIFY(unread.fetchError().contains(u"列表未读完"_s));
    QCOMPARE(scalar(db, u"SELECT count(*) FROM items"_s).toInt(), 9);
}

QTEST_GUILESS_MAIN(ServerDatabaseTest)
#include "test_server_database.moc"
