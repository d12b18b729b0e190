/*
 * Reads and writes the shop's contact texts in the single sysSet row keyed "2008". load fills a
 * ContactInfo column by column, or leaves it all empty when the row is missing. save writes every
 * field back in one UPDATE, reports a DbError to the prompter as a refusal, and otherwise tells of
 * success.
 */
#include "contact_info.h"

#include "core/database.h"

#include <QSqlQuery>

namespace hy::contactinfo {

namespace {

QString cpid()
{
    return QStringLiteral("2008");
}

} // namespace

ContactInfo load(const QSqlDatabase &db)
{
    ContactInfo info;
    // SELECT * with the columns read back by name, so the order of the table's columns does not
    // matter.
    QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM sysSet WHERE CPID=:id"), {{QStringLiteral(":id"), cpid()}});
    // No row gives the default-constructed info with all texts empty.
    if (!q.next())
        return info;
    auto text = [&q](const char *column) { return q.value(QString::fromLatin1(column)).toString(); };
    info.cpName = text("CPName");
    info.softMainName = text("SoftMainName");
    info.tel = text("Tel");
    info.lxr = text("lxr");
    info.addr = text("Addr");
    info.cpWeb = text("CPWeb");
    info.dltp = text("dltp");
    info.pjtp = text("pjtp");
    return info;
}

Outcome save(const AppContext &ctx, Prompter &prompter, const ContactInfo &info)
{
    // The UPDATE touches only the row whose CPID is cpid(), the same key load reads.
    try {
        // SoftTitleName and SoftBZ are not on the window and become empty.
        exec(ctx.db(),
             QStringLiteral("UPDATE sysSet SET Tel=:Tel,Addr=:Addr,CPName=:CPName,CPWeb=:CPWeb,"
                            "SoftMainName=:SoftMainName,SoftTitleName=:SoftTitleName,SoftBZ=:SoftBZ,lxr=:lxr,"
                            "dltp=:dltp,pjtp=:pjtp WHERE CPID=:CPID"),
             {{QStringLiteral(":Tel"), info.tel},
              {QStringLiteral(":Addr"), info.addr},
              {QStringLiteral(":CPName"), info.cpName},
              {QStringLiteral(":CPWeb"), info.cpWeb},
              {QStringLiteral(":SoftMainName"), info.softMainName},
              {QStringLiteral(":SoftTitleName"), QStringLiteral("")},
              {QStringLiteral(":SoftBZ"), QStringLiteral("")},
              {QStringLiteral(":lxr"), info.lxr},
              {QStringLiteral(":dltp"), info.dltp},
              {QStringLiteral(":pjtp"), info.pjtp},
              {QStringLiteral(":CPID"), cpid()}});
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    prompter.info(QStringLiteral("信息操作成功。"));
    return Outcome::success();
}

} // namespace hy::contactinfo
