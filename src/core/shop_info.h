#pragma once

#include "app_context.h"

#include <QSqlDatabase>
#include <QString>

namespace hy {

// The shop's display texts and pictures: sysSet row 1.
struct ShopInfo {
    QString softMainName;
    QString cpName;
    QString addr;
    QString tel;
    QString lxr;
    QString cpWeb;
    QString pjtp; // main window background, relative to the program folder
    QString dltp; // login picture, relative to the program folder
};

namespace shop {

// Reads sysSet row 1; a missing row reads as empty texts. Throws DbError.
ShopInfo readShopInfo(const QSqlDatabase &db);

// "欢迎使用" + the program's name: caption of the main window and the
// welcome line of the login.
QString welcomeText(const QString &softMainName);

// The status bar's support line: `base` (config.ini "配置"/"单位信息")
// replaced or extended by the company or contact of sysSet.
QString supportLine(const QString &base, const ShopInfo &info);
// What the support panel shows: the line, or "." when it is empty.
QString supportPanelText(const QString &line);

QString operatorPanelText(const QString &operatorId);
QString timePanelText(const QDateTime &now);

// The base support text and the application icon named in config.ini.
QString baseSupportText(const AppContext &ctx);
// Path of the icon file named in config.ini ("配置"/"系统图标"), resolved
// against the program folder when relative; empty when none is named or
// the file does not exist.
QString iconFile(const AppContext &ctx);
// The help file: "mirn.chm" of the program folder when the shop keeps one
// there, else "help.html" of `installed` (the manual installed with the
// programs), else the program folder's "mirn.chm" all the same (whoever opens
// it finds nothing).
QString helpFile(const AppContext &ctx, const QString &installed);
QString helpFile(const AppContext &ctx);
// programDir + `relative` when that names an existing file, else empty.
QString existingProgramFile(const AppContext &ctx, const QString &relative);

// The area maximised list windows fill: beside the client panel, below the
// menu bar and the top panel, above the quick lookup group.
WorkArea computeWorkArea(int clientLeft, int clientHeight, int menuBarHeight, int topPanelHeight, int windowTop,
                         int lookupHeight);

} // namespace shop

} // namespace hy
