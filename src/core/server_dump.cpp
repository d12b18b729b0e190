/*
 * Backs up and restores a server database by running PostgreSQL's pg_dump and pg_restore as child
 * processes, and checks an archive before it is used. runTool finds the tool, runs it with the
 * connection's settings in its environment and waits for it. checkDump reads the archive's table
 * of contents to see which of the system's tables it holds. dumpServer writes to a new owner-only
 * file and checks the result, removing the file on any failure. restoreServer ends the
 * connection's transaction and reading sessions, restores in one transaction, then upgrades an
 * older layout.
 */
#include "server_dump.h"

#include "schema.h"
#include "server_cursor.h"
#include "server_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

namespace hy {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The server's tool `name`: on the search path, else PostgreSQL 15's folder.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    // The fixed folder is searched only when the tool is not on the search path.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/15/bin")});
}

// Where and as whom `db` connects, for the tools' environment.
QProcessEnvironment environmentOf(const QSqlDatabase &db)
{
    // Starts from this program's environment, so any other PG variables still apply, then
    // overrides them with the connection's settings. The password travels here rather than on the
    // command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!db.hostName().isEmpty())
        env.insert(QStringLiteral("PGHOST"), db.hostName());
    if (db.port() > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(db.port()));
    if (!db.userName().isEmpty())
        env.insert(QStringLiteral("PGUSER"), db.userName());
    env.insert(QStringLiteral("PGDATABASE"), db.databaseName());
    if (!db.password().isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), db.password());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return env;
}

// Runs `program` with `args`; false with what it said on failure.
bool runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString *output,
             QString *error)
{
    const QString path = tool(program);
    if (path.isEmpty()) {
        *error = QStringLiteral("本机缺少数据库工具%1(PostgreSQL客户端)").arg(program);
        return false;
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(path, args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("无法运行%1").arg(program);
        return false;
    }
    // With its input closed, a tool that reads from it sees the end rather than waiting.
    p.closeWriteChannel();
    // No time limit: the calling thread waits as long as the tool runs.
    p.waitForFinished(-1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    // A crash or a nonzero exit is a failure. The tool's error output becomes the message, or the
    // program's name when it said nothing.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = err.isEmpty() ? QStringLiteral("%1失败").arg(program) : err;
        return false;
    }
    return true;
}

} // namespace

DbFileCheck checkDump(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return {DbFileFault::Missing, QStringLiteral("备份文件不存在：") + shown(path)};
    if (!fi.isFile() || fi.size() == 0)
        return {DbFileFault::Empty, QStringLiteral("备份文件是空的：") + shown(path)};
    QString list, why;
    // --list only reads the archive's table of contents and connects to no server, so the plain
    // environment serves.
    if (!runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path},
                 QProcessEnvironment::systemEnvironment(), &list, &why))
        return {DbFileFault::NotDatabase,
                QStringLiteral("不是数据库服务器的备份文件(") + why + QStringLiteral(")：") + shown(path)};
    // Each table of the archive is a line "ID; ... TABLE schema name owner".
    QSet<QString> tables;
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype at = parts.indexOf(QStringLiteral("TABLE"));
        // TABLE DATA entries are skipped, so each table counts once, by its definition line. On
        // that line the name is two tokens after TABLE, past the schema.
        if (at > 0 && at + 2 < parts.size() && parts.at(at + 1) != QStringLiteral("DATA"))
            tables.insert(parts.at(at + 2).toLower());
    }
    QStringList missing;
    for (const QString &t : schema::tableNames() + QStringList{QLatin1String(schema::kServerVersionTable)})
        if (!tables.contains(t.toLower()))
            missing << t;
    // When the system's tables and the version table are all absent, the archive is another
    // program's; when only some are absent, they are listed.
    if (missing.size() == schema::tableNames().size() + 1)
        return {DbFileFault::Foreign, QStringLiteral("不是本系统的备份文件：") + shown(path)};
    if (!missing.isEmpty())
        return {DbFileFault::Incomplete, QStringLiteral("备份文件缺少数据表(") + missing.join(QLatin1Char(',')) +
                                             QStringLiteral(")：") + shown(path)};
    return {};
}

bool dumpServer(const QSqlDatabase &db, const QString &target, QString *error)
{
    if (QFileInfo::exists(target)) {
        *error = QStringLiteral("目标文件已存在：") + shown(target);
        return false;
    }
    // Owner-only from the first byte.
    QFile f(target);
    // NewOnly fails if the file appeared since the check above. The permissions are set before
    // pg_dump writes anything into it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("无法写入目标文件：") + shown(target);
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.close();
    QString why;
    // --no-owner and --no-privileges leave out ownership and grant commands, so the archive
    // restores under another role.
    bool ok = runTool(QStringLiteral("pg_dump"),
                      {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                       QStringLiteral("--no-privileges"), QStringLiteral("--file=") + target},
                      environmentOf(db), nullptr, &why);
    if (ok) {
        // A dump that finished is still checked, so one lacking the system's tables counts as a
        // failure.
        const DbFileCheck c = checkDump(target);
        if (!c.ok()) {
            why = c.reason;
            ok = false;
        }
    }
    if (!ok) {
        // The file is removed on any failure, including the empty one made above when pg_dump did
        // not run.
        QFile::remove(target);
        *error = why;
    }
    return ok;
}

bool restoreServer(const QSqlDatabase &db, const QString &source, QString *error)
{
    // The restore drops and makes the tables again: this session holds no
    // transaction while it runs, and the lists reading on sessions of their
    // own stop (their locks would hold the restore up for ever).
    QSqlDatabase(db).commit();
    ServerCursor::endSessions(db.connectionName());
    QString why;
    // --clean with --if-exists drops each object before making it, without error when it is
    // absent. --single-transaction with --exit-on-error makes the first error undo the whole
    // restore.
    if (!runTool(QStringLiteral("pg_restore"),
                 {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                  QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                  QStringLiteral("--dbname=") + db.databaseName(), source},
                 environmentOf(db), nullptr, &why)) {
        *error = why;
        return false;
    }
    try {
        QSqlDatabase live(db);
        // A restored archive of an older layout is brought up to kVersion on this connection. A
        // DbError from reading the version or upgrading becomes the error text.
        const int version = schema::fileVersion(live);
        if (version < schema::kVersion)
            schema::upgrade(live, version);
    } catch (const DbError &e) {
        *error = e.text();
        return false;
    }
    return true;
}

} // namespace hy
