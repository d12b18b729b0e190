// Backup and restore: the name rules, a consistent copy that restores to
// the same data, and every file that is not a sound database of this system
// refused with the live database untouched.
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/password_hash.h"
#include "maintenance/backup_restore.h"

#include <QFile>
#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file cannot be opened, so a missing source reads as empty both
// before and after.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents; a failed open fails the test through QVERIFY.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QStringList cards(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = exec(db, u"SELECT CardID || ':' || Balance FROM CardInfo ORDER BY CardID"_s);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void addCard(const QSqlDatabase &db, const QString &id, qint64 balance)
{
    exec(db, u"INSERT INTO CardInfo(CardID, CardType, Balance) VALUES(:id, 1, :b)"_s,
         {{u":id"_s, id}, {u":b"_s, balance}});
}

// Counts the OpLog rows that match purview, result and description exactly.
int logRows(const QSqlDatabase &db, int purview, const QString &result, const QString &description)
{
    return scalar(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=:p AND Result=:r AND Description=:d"_s,
                  {{u":p"_s, purview}, {u":r"_s, result}, {u":d"_s, description}})
        .toInt();
}

// Each value picks how restoreRefusesWhatIsNotADatabaseOfOurs builds its source file.
enum class Source { TextFile, Foreign, Truncated, MissingTable, LiveFile, Nothing };

} // namespace

// Registers Source so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Source)

class BackupRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void backupNameRules_data();
    void backupNameRules();
    void backupNeverReplacesAFile();
    void roundTrip();
    void restoreRefusesBeforeTouchingAnything_data();
    void restoreRefusesBeforeTouchingAnything();
    void restoreRefusesWhatIsNotADatabaseOfOurs_data();
    void restoreRefusesWhatIsNotADatabaseOfOurs();
};

void BackupRestoreTest::backupNameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A name that is blank after trimming counts as empty.
    QTest::newRow("empty") << u"   "_s << u"请先指定目标文件名."_s;
    QTest::newRow("upper-case extension") << u"/backup.DAT"_s << u"文件后辍名称只能为.dat"_s;
    QTest::newRow("other extension") << u"/backup.db"_s << u"文件后辍名称只能为.dat"_s;
}

void BackupRestoreTest::backupNameRules()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    test::TestEnv env;
    test::ScriptedPrompter p;
    maintenance::BackupInput in;
    // Names starting with / are placed in the test folder; others are used as they stand.
    in.fileName = name.startsWith(u'/') ? env.dir.path() + name : name;
    const Outcome out = maintenance::backupDatabase(env.ctx, p, in);
    QVERIFY(!out);
    // Every refusal here puts the focus back on the file field and shows exactly one prompt.
    QCOMPARE(out.focus, maintenance::fileField());
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, u"提示"_s);
    QVERIFY(!QFile::exists(in.fileName));
    // A name refused before any copy leaves no log row.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM OpLog WHERE PurviewID=4070"_s).toInt(), 0);
}

void BackupRestoreTest::backupNeverReplacesAFile()
{
    test::TestEnv env;
    // bflj holds the folder that the proposed name is built from.
    exec(env.db(), u"UPDATE sysSet SET bflj=:f WHERE id=1"_s, {{u":f"_s, env.dir.path() + u"/"_s}});
    // Twice in the same second to the proposed name: the second finds the file.
    const QString proposed = maintenance::proposedBackupName(env.ctx);
    // Both backups below use this same path, so the second meets an existing file.
    QCOMPARE(proposed, env.dir.path() + u"/20261213100000.dat"_s);
    test::ScriptedPrompter p;
    QVERIFY(maintenance::backupDatabase(env.ctx, p, {proposed}));
    const QByteArray first = bytes(proposed);
    addCard(env.db(), u"A1"_s, 100);
    const Outcome again = maintenance::backupDatabase(env.ctx, p, {proposed});
    QVERIFY(!again);
    QVERIFY(again.focus.isEmpty()); // the window closes
    QVERIFY(p.lastText().startsWith(u"备份数据库文件失败.\n"_s));
    // The existing file is untouched, not overwritten with the newer data.
    QVERIFY(bytes(proposed) == first);
    QCOMPARE(logRows(env.db(), 4070, u"失败"_s, u"备份数据库失败.数据库名:["_s + proposed + u"]"_s), 1);

    // A folder that does not exist.
    const QString nowhere = env.dir.path() + u"/no/such/folder/x.dat"_s;
    QVERIFY(!maintenance::backupDatabase(env.ctx, p, {nowhere}));
    QVERIFY(p.lastText().startsWith(u"备份数据库文件失败."_s));
    QVERIFY(!QFile::exists(nowhere));
}

void BackupRestoreTest::roundTrip()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    addCard(db, u"A1"_s, 12345);
    addCard(db, u"A2"_s, 1);
    const QStringList saved = cards(db);

    test::ScriptedPrompter p;
    const QString file = env.dir.path() + u"/copy.dat"_s;
    QVERIFY(maintenance::backupDatabase(env.ctx, p, {file}));
    QCOMPARE(p.texts(), QStringList{u"备份数据库文件成功."_s});
    QCOMPARE(logRows(db, 4070, u"成功"_s, u"备份数据库成功.数据库名:["_s + file + u"]"_s), 1);
    // The folder is remembered for the next proposal.
    QCOMPARE(scalar(db, u"SELECT bflj FROM sysSet WHERE id=1"_s).toString(), env.dir.path() + u"/"_s);
    QCOMPARE(maintenance::proposedBackupName(env.ctx), env.dir.path() + u"/20261213100000.dat"_s);
    // The copy stands alone: no journal beside it, not in WAL mode.
    QVERIFY(!QFile::exists(file + u"-wal"_s));
    // Bytes 18 and 19 of an SQLite header are the write and read format versions; 1 in both means
    // rollback-journal mode, where WAL would give 2.
    QCOMPARE(bytes(file).mid(18, 2), QByteArray("\x01\x01", 2));

    // Later work is undone by the restore.
    addCard(db, u"A3"_s, 5);
    exec(db, u"UPDATE CardInfo SET Balance=0 WHERE CardID='A1'"_s);
    p.clear();
    maintenance::RestoreInput in;
    in.fileName = file;
    // One Yes answers the confirmation.
    p.answers = {true};
    QVERIFY(maintenance::restoreDatabase(env.ctx, p, in));
    QCOMPARE(p.texts(), (QStringList{u"是否要执行恢复操作?"_s, u"恢复数据库文件成功."_s}));
    QCOMPARE(cards(db), saved);
    // The success row is written into the restored database.
    QCOMPARE(logRows(db, 4080, u"成功"_s, u"恢复数据库成功.源数据库名:["_s + file + u"]"_s), 1);
    // Restore puts the live database back into WAL mode.
    QCOMPARE(scalar(db, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    QCOMPARE(scalar(db, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);

    // What a fresh start sees is the restored data too.
    Database::close();
    QString why;
    QVERIFY2(Database::open(env.ctx.databasePath(), &why), qPrintable(why));
    QCOMPARE(cards(env.db()), saved);
}

void BackupRestoreTest::restoreRefusesBeforeTouchingAnything_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("focus");
    // The operator's own password, not the superuser's.
    QTest::newRow("superuser's password")
        << u""_s << u"x.dat"_s << true << QStringList{u"密码不正确。"_s} << maintenance::passwordField();
    QTest::newRow("empty file name") << u"own"_s << u" "_s << true << QStringList{u"请先指定源数据文件名."_s}
                                     << maintenance::fileField();
    // Declining the confirmation stops with the focus on the file field.
    QTest::newRow("answered No") << u"own"_s << u"x.dat"_s << false << QStringList{u"是否要执行恢复操作?"_s}
                                 << maintenance::fileField();
}

void BackupRestoreTest::restoreRefusesBeforeTouchingAnything()
{
    QFETCH(QString, password);
    QFETCH(QString, file);
    QFETCH(bool, answer);
    QFETCH(QStringList, texts);
    QFETCH(QString, focus);
    test::TestEnv env;
    exec(env.db(), u"INSERT INTO Users(UserID,UserName,UserPwd) VALUES('0001','王',:h)"_s,
         {{u":h"_s, password::hash(u"own"_s)}});
    env.ctx.operatorId = u"0001"_s;
    test::ScriptedPrompter p;
    p.answers = {answer};
    maintenance::RestoreInput in;
    in.password = password;
    in.fileName = file;
    const Outcome out = maintenance::restoreDatabase(env.ctx, p, in);
    QVERIFY(!out);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), texts);
    // Refusals made before or at the confirmation write no restore log row at all.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM OpLog WHERE PurviewID=4080"_s).toInt(), 0);
}

void BackupRestoreTest::restoreRefusesWhatIsNotADatabaseOfOurs_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << Source::TextFile << u"不是数据库文件"_s;
    QTest::newRow("another program's database") << Source::Foreign << u"不是本系统的数据库文件"_s;
    QTest::newRow("cut short") << Source::Truncated << u"已损坏"_s;
    QTest::newRow("table missing") << Source::MissingTable << u"缺少数据表(BM)"_s;
    QTest::newRow("the live file itself") << Source::LiveFile << u"正在使用"_s;
    QTest::newRow("no such file") << Source::Nothing << u"不存在"_s;
}

void BackupRestoreTest::restoreRefusesWhatIsNotADatabaseOfOurs()
{
    QFETCH(Source, source);
    QFETCH(QString, reason);
    test::TestEnv env;
    addCard(env.db(), u"A1"_s, 700);
    QString file = env.dir.path() + u"/source.dat"_s;
    switch (source) {
    case Source::TextFile:
        // Comma-separated text repeated to 100 lines.
        writeFile(file, QByteArray("会员卡号,余额\n80001,100\n").repeated(100));
        break;
    case Source::Foreign:
    case Source::MissingTable: {
        // MissingTable starts from the full schema made by createDatabase; Foreign starts from an
        // empty file that SQLite creates on open.
        if (source == Source::MissingTable)
            test::TestEnv::createDatabase(file);
        const QString name = u"other"_s;
        {
            QSqlDatabase o = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            o.setDatabaseName(file);
            QVERIFY(o.open());
            if (source == Source::Foreign) {
                exec(o, u"CREATE TABLE notes(id INTEGER, body TEXT)"_s);
                exec(o, u"INSERT INTO notes VALUES(1, 'x')"_s);
            } else {
                exec(o, u"DROP TABLE BM"_s);
            }
            o.close();
        }
        // removeDatabase runs only after o has gone out of scope.
        QSqlDatabase::removeDatabase(name);
        break;
    }
    case Source::Truncated: {
        test::TestEnv::createDatabase(file);
        const QByteArray full = bytes(file);
        // Keeps half the bytes of a real database.
        writeFile(file, full.left(full.size() / 2));
        break;
    }
    case Source::LiveFile:
        file = env.ctx.databasePath();
        break;
    case Source::Nothing:
        file = env.dir.path() + u"/nothing.dat"_s;
        break;
    }
    const QByteArray sourceBefore = bytes(file);
    const QStringList before = cards(env.db());

    test::ScriptedPrompter p;
    maintenance::RestoreInput in;
    in.fileName = file;
    p.answers = {true};
    const Outcome out = maintenance::restoreDatabase(env.ctx, p, in);
    QVERIFY(!out);
    QVERIFY(out.focus.isEmpty()); // the window closes
    const QString shown = p.lastText();
    QVERIFY2(shown.startsWith(u"恢复数据库失败.\n"_s) && shown.contains(reason), qPrintable(shown));
    QCOMPARE(p.texts(), (QStringList{u"是否要执行恢复操作?"_s, shown}));
    QCOMPARE(cards(env.db()), before);
    // The live file is still sound.
    QCOMPARE(scalar(env.db(), u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    QCOMPARE(logRows(env.db(), 4080, u"失败"_s, u"恢复数据库失败.源数据库名:["_s + file + u"]"_s), 1);
    // The live file itself receives the failure row, so its bytes change; every other source must
    // be left as it was.
    if (source != Source::LiveFile)
        QVERIFY(bytes(file) == sourceBefore);
}

QTEST_GUILESS_MAIN(BackupRestoreTest)
#include "test_backup_restore.moc"
