#pragma once

#include "web_sms.h"

#include "core/app_context.h"
#include "core/prompter.h"

#include <QSqlDatabase>
#include <QString>

#include <array>

namespace hy {

// One message template (table setsms): whether the operation window starts
// with its "send SMS" box ticked, and the three fixed pieces of the text.
struct SmsTemplate {
    QString pid;
    bool send = false; // Isset 2
    QString set1;
    QString set2;
    QString set3;

    // set1 + "[会员姓名]" + set2 + "[会员卡号]" + set3
    QString preview() const;
};

namespace smstemplate {
inline QString cardIssue()
{
    return QStringLiteral("Fcardsms");
}
inline QString recharge()
{
    return QStringLiteral("Addmoneysms");
}
inline QString sale()
{
    return QStringLiteral("Consumesms");
}
// In the order of the settings tab and of its save.
inline std::array<QString, 3> all()
{
    return {cardIssue(), recharge(), sale()};
}
} // namespace smstemplate

// Template `pid`; a missing row reads as unticked with empty pieces. Throws DbError.
SmsTemplate loadSmsTemplate(const QSqlDatabase &db, const QString &pid);

// What the SMS tab of the other-settings window shows.
struct SmsSettingsForm {
    SmsAccount account;                   // smsuser
    std::array<SmsTemplate, 3> templates; // smstemplate::all() order
};

// Reads the tab. Throws DbError.
SmsSettingsForm loadSmsSettings(const QSqlDatabase &db);

// The fields of the tab, as named in an Outcome.
namespace smsfield {
inline QString account()
{
    return QStringLiteral("fedtSmsAccount");
}
} // namespace smsfield

// "修改信息": the three templates in order; "信息保存成功". All three or none.
Outcome saveSmsTemplates(const AppContext &ctx, Prompter &prompter, const std::array<SmsTemplate, 3> &templates);

// "修改帐号(&A)": both texts needed ("请输入帐号和密码", focus on the account);
// stored in smsuser and made the context's account; "帐号修改成功".
Outcome changeSmsAccount(AppContext &ctx, Prompter &prompter, const SmsAccount &account);

// "查询余额(&F)": the trimmed texts become the context's account; the
// gateway's reply page states the balance.
WebSmsReply querySmsBalance(AppContext &ctx, const SmsAccount &account);

// "修改密码(&M)": the SMS library changes its account password. smsuser is
// not changed and nothing is reported.
void changeSmsLibraryPassword(const AppContext &ctx, const QString &account, const QString &currentPassword,
                              const QString &newPassword);

} // namespace hy
