/*
 * Reads and writes the SMS tab of the settings window. The gateway account lives in one smsuser
 * row keyed by settings::smsUserKey(), and the three templates live in setsms keyed by the ids of
 * smstemplate::all(). Template saves run in a single transaction. An account change updates or
 * inserts the smsuser row and then copies the account into the AppContext.
 */
#include "sms_settings.h"

#include "core/database.h"
#include "core/settings.h"
#include "devices/sms_library.h"

namespace hy {

QString SmsTemplate::preview() const
{
    return set1 + QStringLiteral("[会员姓名]") + set2 + QStringLiteral("[会员卡号]") + set3;
}

SmsTemplate loadSmsTemplate(const QSqlDatabase &db, const QString &pid)
{
    SmsTemplate t;
    t.pid = pid;
    QSqlQuery q = exec(db, QStringLiteral("SELECT Isset, set1, set2, set3 FROM setsms WHERE PID=:pid"),
                       {{QStringLiteral(":pid"), pid}});
    if (q.next()) {
        // Isset counts as ticked only when its trimmed text equals settings::on(); any other
        // value, a null included, reads as unticked.
        t.send = q.value(0).toString().trimmed() == settings::on();
        t.set1 = q.value(1).toString();
        t.set2 = q.value(2).toString();
        t.set3 = q.value(3).toString();
    }
    return t;
}

SmsSettingsForm loadSmsSettings(const QSqlDatabase &db)
{
    SmsSettingsForm form;
    QSqlQuery q = exec(db, QStringLiteral("SELECT smsid, smsname FROM smsuser WHERE uid=:uid"),
                       {{QStringLiteral(":uid"), settings::smsUserKey()}});
    if (q.next()) {
        form.account.account = q.value(0).toString();
        form.account.password = q.value(1).toString();
    }
    const auto ids = smstemplate::all();
    // ids and form.templates both hold three entries, so index i pairs each template with its PID.
    for (size_t i = 0; i < ids.size(); ++i)
        form.templates[i] = loadSmsTemplate(db, ids[i]);
    return form;
}

Outcome saveSmsTemplates(const AppContext &ctx, Prompter &prompter, const std::array<SmsTemplate, 3> &templates)
{
    const QSqlDatabase db = ctx.db();
    const auto ids = smstemplate::all();
    try {
        Transaction tx(db);
        for (size_t i = 0; i < ids.size(); ++i) {
            const SmsTemplate &t = templates[i];
            // Isset is written as 2 when ticked and 1 otherwise. An UPDATE that matches no PID
            // changes nothing and raises no error, so a missing template row stays missing.
            exec(db, QStringLiteral("UPDATE setsms SET Isset=:Isset,set1=:set1,set2=:set2,set3=:set3 WHERE PID=:pid"),
                 {{QStringLiteral(":Isset"), t.send ? 2 : 1},
                  {QStringLiteral(":set1"), t.set1},
                  {QStringLiteral(":set2"), t.set2},
                  {QStringLiteral(":set3"), t.set3},
                  {QStringLiteral(":pid"), ids[i]}});
        }
        tx.commit();
    } catch (const DbError &e) {
        prompter.error(e.text());
        // The early return skips both the commit and the success message, so a failed save shows
        // only the error.
        return Outcome::refused();
    }
    prompter.info(QStringLiteral("信息保存成功"));
    return Outcome::success();
}

Outcome changeSmsAccount(AppContext &ctx, Prompter &prompter, const SmsAccount &account)
{
    if (account.account.isEmpty() || account.password.isEmpty()) {
        prompter.info(QStringLiteral("请输入帐号和密码"));
        return Outcome::refused(smsfield::account());
    }
    try {
        const QSqlDatabase db = ctx.db();
        Transaction tx(db);
        QSqlQuery q = exec(db, QStringLiteral("UPDATE smsuser SET smsid=:smsid,smsname=:epwed WHERE uid=:uid"),
                           {{QStringLiteral(":smsid"), account.account},
                            {QStringLiteral(":epwed"), account.password},
                            {QStringLiteral(":uid"), settings::smsUserKey()}});
        // No affected row means smsuser has no row for this key yet, so one is inserted inside the
        // same transaction.
        if (q.numRowsAffected() == 0)
            exec(db, QStringLiteral("INSERT INTO smsuser(uid,smsid,smsname) VALUES(:uid,:smsid,:epwed)"),
                 {{QStringLiteral(":uid"), settings::smsUserKey()},
                  {QStringLiteral(":smsid"), account.account},
                  {QStringLiteral(":epwed"), account.password}});
        tx.commit();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused(smsfield::account());
    }
    // The context takes the new account only after the commit succeeded, so a refused change
    // leaves the running account as it was.
    ctx.smsAccount = account.account;
    ctx.smsPassword = account.password;
    prompter.info(QStringLiteral("帐号修改成功"));
    return Outcome::success();
}

WebSmsReply querySmsBalance(AppContext &ctx, const SmsAccount &account)
{
    // Unlike changeSmsAccount, this stores the trimmed texts in the context without saving them to
    // smsuser, and the query then uses that same trimmed pair.
    ctx.smsAccount = account.account.trimmed();
    ctx.smsPassword = account.password.trimmed();
    return queryWebSmsBalance(ctx, SmsAccount{ctx.smsAccount, ctx.smsPassword});
}

void changeSmsLibraryPassword(const AppContext &ctx, const QString &account, const QString &currentPassword,
                              const QString &newPassword)
{
    ctx.smsLibrary().Editpwd(account, currentPassword, newPassword);
}

} // namespace hy
