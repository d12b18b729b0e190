/*
 * Builds the shop's display texts and file paths from sysSet row 1 and the config.ini values held
 * by AppContext. readShopInfo yields a ShopInfo, which supportLine turns into the status bar's
 * support text. The path helpers return a path only after checking that the file exists.
 * computeWorkArea is plain arithmetic on window measures.
 */
#include "shop_info.h"

#include "database.h"
#include "program_folder.h"
#include "settings.h"
#include "text_format.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace hy::shop {

ShopInfo readShopInfo(const QSqlDatabase &db)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT SoftMainName, CPName, Addr, Tel, lxr, CPWeb, pjtp, dltp"
                                      " FROM sysSet WHERE id=:id"),
                       {{QStringLiteral(":id"), 1}});
    ShopInfo info;
    if (q.next()) {
        info.softMainName = q.value(0).toString();
        info.cpName = q.value(1).toString();
        info.addr = q.value(2).toString();
        info.tel = q.value(3).toString();
        info.lxr = q.value(4).toString();
        info.cpWeb = q.value(5).toString();
        info.pjtp = q.value(6).toString();
        info.dltp = q.value(7).toString();
    }
    return info;
}

QString welcomeText(const QString &softMainName)
{
    return QStringLiteral("欢迎使用") + softMainName;
}

QString supportLine(const QString &base, const ShopInfo &info)
{
    const QString gap = QStringLiteral("  ");
    QString line = base;
    // A non-empty company name picks the company form, otherwise the contact form is used. In both
    // forms a text shorter than two characters counts as absent. Example: cpName "AB", tel "1"
    // gives "技术支持:AB  ", with the one-character tel left out. A one-character cpName keeps `base`
    // and only appends the phone and web parts to it.
    if (!info.cpName.isEmpty()) {
        if (info.cpName.size() > 1)
            line = QStringLiteral("技术支持:") + info.cpName + gap;
        if (info.tel.size() > 1)
            line += QStringLiteral("联系电话:") + info.tel + gap;
        if (info.cpWeb.size() > 1)
            line += QStringLiteral("公司网址:") + info.cpWeb;
    } else {
        if (info.lxr.size() > 1)
            line = QStringLiteral("技术技持     联系人:") + info.lxr + gap;
        if (info.tel.size() > 1)
            line += QStringLiteral("电话:") + info.tel;
    }
    return line;
}

QString supportPanelText(const QString &line)
{
    return line.isEmpty() ? QStringLiteral(".") : line;
}

QString operatorPanelText(const QString &operatorId)
{
    return QStringLiteral("操作员:[") + operatorId + QStringLiteral("]");
}

QString timePanelText(const QDateTime &now)
{
    return QStringLiteral("当前时间:") + fmt::dateTime(now);
}

QString baseSupportText(const AppContext &ctx)
{
    return ctx.config().shopInfo;
}

QString iconFile(const AppContext &ctx)
{
    const QString named = ctx.config().systemIcon;
    if (named.isEmpty())
        return {};
    // Backslashes become forward slashes, which Qt accepts on every platform. A relative name is
    // then resolved against the program folder through ctx.path.
    const QString local = QString(named).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir::isAbsolutePath(local) ? local : ctx.path(local);
    return QFileInfo(path).isFile() ? path : QString();
}

QString helpFile(const AppContext &ctx, const QString &installed)
{
    const QString own = ctx.path(QStringLiteral("mirn.chm"));
    if (QFileInfo(own).isFile())
        return own;
    const QString manual = QDir(installed).filePath(QStringLiteral("help.html"));
    // When neither file exists, the program folder's path is returned anyway, so the result is
    // never empty.
    return QFileInfo(manual).isFile() ? manual : own;
}

QString helpFile(const AppContext &ctx)
{
    return helpFile(ctx, program_folder::sharedDataDir());
}

QString existingProgramFile(const AppContext &ctx, const QString &relative)
{
    if (relative.trimmed().isEmpty())
        return {};
    // Paths written by the shop's older tills use backslashes.
    const QString path = ctx.path(QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return QFileInfo(path).isFile() ? path : QString();
}

WorkArea computeWorkArea(int clientLeft, int clientHeight, int menuBarHeight, int topPanelHeight, int windowTop,
                         int lookupHeight)
{
    WorkArea a;
    a.left = clientLeft;
    // The menu bar height counts twice. Example: menu bar 20, top panel 50, window top 0 gives top
    // 90; client height 600 with lookup 40 gives height 561.
    a.top = 2 * menuBarHeight + topPanelHeight + windowTop;
    a.height = clientHeight - lookupHeight + 1;
    return a;
}

} // namespace hy::shop
