/*
 * Backs up and restores the till's database for an operator or for the program itself, reporting
 * through a Prompter and recording the outcome in the operation log. backupDatabase checks the
 * target name, commits any open transaction, copies the database and stores its folder in sysSet
 * for proposedBackupName. restoreDatabase checks the password, the source file and the
 * confirmation, then holds the shop lock while Database::restoreFrom replaces the data. Log rows
 * go through a helper that swallows database errors.
 */
#include "backup_restore.h"

#include "admin/sign_in.h"
#include "core/database.h"
#include "core/oplog.h"
#include "core/server_dump.h"
#include "core/server_schema.h"
#include "core/shop_lock.h"

#include <QDir>
#include <QFileInfo>

namespace hy::maintenance {

namespace {

QString tipCaption()
{
    return QStringLiteral("提示");
}

// The message, then on a line of its own what went wrong.
QString withReason(const QString &message, const QString &reason)
{
    // With an empty reason the message stands on its own.
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

// Writes the log row, quietly: a backup or restore that worked is not
// turned into a failure by its log row.
void log(const AppContext &ctx, int purview, const QString &result, const QString &description)
{
    try {
        WriteOpLog(ctx.db(), ctx.operatorId, purview, result, description);
    } catch (const DbError &) {
    }
}

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing file never counts as
    // the same file.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString proposedBackupName(const AppContext &ctx)
{
    // backupDatabase stores bflj with a trailing separator, so the timestamp is appended straight
    // after it. An unset folder gives an empty name.
    const QString folder = scalar(ctx.db(), QStringLiteral("SELECT bflj FROM sysSet WHERE id=1")).toString().trimmed();
    if (folder.isEmpty())
        return {};
    // yyyyMMddhhmmss gives 14 digits, so two backups made in the same second get the same name.
    return folder + ctx.now().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".dat");
}

Outcome backupDatabase(const AppContext &ctx, Prompter &prompter, const BackupInput &input)
{
    const QString name = input.fileName.trimmed();
    if (name.isEmpty()) {
        prompter.info(QStringLiteral("请先指定目标文件名."), tipCaption());
        return Outcome::refused(fileField());
    }
    // The check is case-sensitive, so "backup.DAT" is refused.
    if (!name.endsWith(QStringLiteral(".dat"), Qt::CaseSensitive)) {
        prompter.info(QStringLiteral("文件后辍名称只能为.dat"), tipCaption());
        return Outcome::refused(fileField());
    }
    const QSqlDatabase db = ctx.db();
    // A transaction left open would go into the copy unfinished.
    if (db.isOpen())
        QSqlDatabase(db).commit();
    QString why;
    if (!Database::backupTo(db, name, &why)) {
        // Only operator backups are logged; a backup the program starts itself is only reported to
        // the user.
        if (input.byOperator)
            log(ctx, kBackupPurview, resultFailure(),
                QStringLiteral("备份数据库失败.数据库名:[") + name + QLatin1Char(']'));
        prompter.info(withReason(QStringLiteral("备份数据库文件失败."), why));
        return Outcome::refused();
    }
    if (input.byOperator) {
        try {
            Transaction tx(db);
            WriteOpLog(db, ctx.operatorId, kBackupPurview, resultSuccess(),
                       QStringLiteral("备份数据库成功.数据库名:[") + name + QLatin1Char(']'));
            // The folder is stored as a native absolute path with a trailing separator, which
            // proposedBackupName uses next time.
            exec(db, QStringLiteral("UPDATE sysSet SET bflj=:bflj WHERE id=1"),
                 {{QStringLiteral(":bflj"),
                   QDir::toNativeSeparators(QFileInfo(name).absolutePath() + QLatin1Char('/'))}});
            tx.commit();
        } catch (const DbError &) {
            // The backup is made; only the log row and the proposed folder are missing.
        }
    }
    prompter.info(QStringLiteral("备份数据库文件成功."));
    return Outcome::success();
}

Outcome restoreDatabase(const AppContext &ctx, Prompter &prompter, const RestoreInput &input)
{
    const QSqlDatabase db = ctx.db();
    const QString name = input.fileName.trimmed();
    if (input.byOperator) {
        bool right = false;
        try {
            // A database error counts as a wrong password.
            right = checkOperatorPassword(db, ctx.operatorId, input.password);
        } catch (const DbError &) {
        }
        if (!right) {
            prompter.info(QStringLiteral("密码不正确。"));
            return Outcome::refused(passwordField());
        }
    }
    if (name.isEmpty()) {
        prompter.info(QStringLiteral("请先指定源数据文件名."), tipCaption());
        return Outcome::refused(fileField());
    }
    if (input.byOperator && !prompter.ask(QStringLiteral("是否要执行恢复操作?")))
        return Outcome::refused(fileField());

    // Logs a failure whether or not an operator asked for the restore, unlike backupDatabase.
    auto fail = [&](const QString &why) {
        log(ctx, kRestorePurview, resultFailure(),
            QStringLiteral("恢复数据库失败.源数据库名:[") + name + QLatin1Char(']'));
        prompter.info(withReason(QStringLiteral("恢复数据库失败."), why));
        return Outcome::refused();
    };
    const bool server = isServer(db);
    // Only a file database is compared with the one in use; a server database is restored from a
    // dump.
    if (!server && sameFile(name, ctx.databasePath()))
        return fail(QStringLiteral("不能用正在使用的数据库文件恢复：") + QDir::toNativeSeparators(name));
    const DbFileCheck checked = server ? checkDump(name) : Database::check(name, DbCheckLevel::Replacement);
    if (!checked.ok())
        return fail(checked.reason);
    if (db.isOpen())
        QSqlDatabase(db).commit();
    // On a server no other till may work while the data is replaced.
    const ShopLock alone(db);
    if (!alone.held())
        return fail(alone.error());
    QString why;
    if (!Database::restoreFrom(db, name, &why))
        return fail(why);
    // Written into the restored data.
    log(ctx, kRestorePurview, resultSuccess(), QStringLiteral("恢复数据库成功.源数据库名:[") + name + QLatin1Char(']'));
    prompter.info(QStringLiteral("恢复数据库文件成功."));
    return Outcome::success();
}

} // namespace hy::maintenance
