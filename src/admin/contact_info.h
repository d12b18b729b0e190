#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

namespace hy {

// The shop's contact information: sysSet row CPID "2008". The picture names
// are shown, not edited: the pictures are changed by replacing the files of
// those names in the program folder.
struct ContactInfo {
    QString cpName;       // "公司名称："
    QString softMainName; // "软件名称："
    QString tel;          // "联系电话："
    QString lxr;          // "联  系  人："
    QString addr;         // "公司地址："
    QString cpWeb;        // "网址/邮箱："
    QString dltp;         // "登录背景："
    QString pjtp;         // "主背景图："
};

namespace contactinfo {

// The row's texts; all empty when there is no row. Throws DbError.
ContactInfo load(const QSqlDatabase &db);

// Saving: writes the texts to the row and tells "信息操作成功。". Nothing is
// logged. The main window shows the new texts within a second.
Outcome save(const AppContext &ctx, Prompter &prompter, const ContactInfo &info);

} // namespace contactinfo
} // namespace hy
