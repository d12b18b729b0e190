// huiyuan-admin: creates the till's database and looks after it.
#include "app/app_context.h"
#include "app/database.h"
#include "app/demo_data.h"
#include "app/password_hash.h"
#include "app/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int init(const QCommandLineParser &p)
{
    const QString home = hy::AppContext::defaultProgramDir();
    const QString dataDir = home + QStringLiteral("data");
    const QString path = home + hy::Database::relativePath();
    if (QFileInfo::exists(path)) {
        err() << "refusing to overwrite " << path << Qt::endl;
        return 2;
    }
    if (!QDir().mkpath(dataDir)) {
        err() << "cannot create " << dataDir << Qt::endl;
        return 1;
    }
    ::chmod(QFile::encodeName(dataDir).constData(), 0700);

    // Build the file under a temporary name, then move it into place, so a
    // failed init never leaves a half-made database behind.
    const QString tmp = path + QStringLiteral(".new");
    QFile::remove(tmp);
    {
        // Owner-only from the first byte; SQLite gives its journal and WAL
        // files the same mode.
        const int fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            err() << "cannot write " << tmp << Qt::endl;
            return 1;
        }
        ::close(fd);
    }
    const QString conn = QStringLiteral("init");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(tmp);
        if (!db.open()) {
            err() << "cannot open " << tmp << Qt::endl;
            ok = false;
        } else {
            try {
                hy::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
                hy::schema::createTables(db);
                hy::schema::seed(db, hy::password::hash(QString()));
                if (p.isSet(QStringLiteral("demo"))) {
                    hy::demo::Options o;
                    o.members = p.value(QStringLiteral("members")).toInt();
                    o.goods = p.value(QStringLiteral("goods")).toInt();
                    o.days = p.value(QStringLiteral("days")).toInt();
                    o.salesPerDay = p.value(QStringLiteral("sales-per-day")).toInt();
                    // A large demo builds its indexes faster with a bigger cache.
                    hy::exec(db, QStringLiteral("PRAGMA cache_size=-131072"));
                    const hy::demo::Summary s = hy::demo::populate(db, o);
                    QTextStream(stdout) << "demo shop: " << s.members << " members, " << s.goods << " goods, "
                                        << s.sales << " sales, " << s.recharges << " recharges" << Qt::endl;
                }
                hy::schema::createIndexes(db);
                if (p.isSet(QStringLiteral("demo")))
                    hy::exec(db, QStringLiteral("ANALYZE"));
                hy::exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            } catch (const hy::DbError &e) {
                err() << e.text() << Qt::endl;
                ok = false;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok || !QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-wal"));
        QFile::remove(tmp + QStringLiteral("-shm"));
        return 1;
    }
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    QTextStream(stdout) << "created " << path << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("huiyuan-admin"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("huiyuan database administration"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("init"));
    p.addOption({QStringLiteral("demo"), QStringLiteral("add a small demo shop")});
    p.addOption({QStringLiteral("members"), QStringLiteral("demo members (each with one card)"), QStringLiteral("n"),
                 QStringLiteral("12")});
    p.addOption({QStringLiteral("goods"), QStringLiteral("demo goods"), QStringLiteral("n"), QStringLiteral("20")});
    p.addOption({QStringLiteral("days"), QStringLiteral("days of demo sales history"), QStringLiteral("n"),
                 QStringLiteral("7")});
    p.addOption({QStringLiteral("sales-per-day"), QStringLiteral("demo sales per day"), QStringLiteral("n"),
                 QStringLiteral("5")});
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.value(0) == QStringLiteral("init"))
        return init(p);
    p.showHelp(1);
}
