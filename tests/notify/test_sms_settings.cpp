/*
 * Tests the SMS settings functions against the test database. It covers loading the account and
 * the three message templates, saving the templates and changing the account. It also covers
 * querying the balance through a loopback HTTP gateway and changing the password through an SMS
 * library object. A ScriptedPrompter collects every message a call shows, so each test compares
 * the texts the user would have seen. Each test builds its own TestEnv, so no state carries over
 * between tests.
 */
#include "core/config.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/settings.h"
#include "devices/sms_library.h"
#include "notify/sms_settings.h"

#include <QFile>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Records the library calls.
class RecordingSmsLibrary : public SmsLibrary {
public:
    // Records the call with all its arguments and reports success. No test here expects a send
    // through this path.
    bool Sendsms(const QString &a, const QString &p, const QString &m, const QString &t, const QString &e1,
                 const QString &e2) override
    {
        calls << QStringList{u"Sendsms"_s, a, p, m, t, e1, e2};
        return true;
    }
    bool Editpwd(const QString &a, const QString &c, const QString &n) override
    {
        calls << QStringList{u"Editpwd"_s, a, c, n};
        return true;
    }
    QList<QStringList> calls;
};

// One string per smsuser row, as uid|smsid|smsname. A fresh environment gives "1||", meaning uid 1
// with an empty account and password.
QStringList smsUserRow(const QSqlDatabase &db)
{
    QSqlQuery q = exec(db, u"SELECT uid, smsid, smsname FROM smsuser"_s);
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + u"|"_s + q.value(1).toString() + u"|"_s + q.value(2).toString();
    return out;
}

} // namespace

class SmsSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void loadAndPreview();
    void saveTemplates();
    void changeAccount_data();
    void changeAccount();
    void accountRowMissingIsCreated();
    void balanceQueryUsesTheTrimmedAccount();
    void libraryPasswordChange();
};

// The templates load in the order Fcardsms, then the Addmoneysms row updated here, then
// Consumesms. Isset=2 reads as ticked. A template with all three pieces empty previews as just the
// two placeholders.
void SmsSettingsTest::loadAndPreview()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE setsms SET Isset=2, set1='', set2='', set3='' WHERE PID='Addmoneysms'"_s);
    exec(env.db(), u"UPDATE smsuser SET smsid='shop', smsname='pw'"_s);
    const SmsSettingsForm form = loadSmsSettings(env.db());
    QCOMPARE(form.account.account, u"shop"_s);
    QCOMPARE(form.account.password, u"pw"_s);
    QCOMPARE(form.templates[0].pid, u"Fcardsms"_s);
    QVERIFY(!form.templates[0].send);
    QCOMPARE(form.templates[0].preview(), u"尊敬的[会员姓名][会员卡号],欢迎您成为本店会员!"_s);
    QVERIFY(form.templates[1].send);
    QCOMPARE(form.templates[1].preview(), u"[会员姓名][会员卡号]"_s);
    QCOMPARE(form.templates[2].pid, u"Consumesms"_s);
    // A missing row reads as unticked and empty.
    const SmsTemplate none = loadSmsTemplate(env.db(), u"Nothing"_s);
    QVERIFY(!none.send);
    QCOMPARE(none.preview(), u"[会员姓名][会员卡号]"_s);
}

void SmsSettingsTest::saveTemplates()
{
    test::TestEnv env;
    std::array<SmsTemplate, 3> t;
    for (size_t i = 0; i < 3; ++i) {
        // Every template is ticked except index 1. In the saved rows a ticked template shows Isset
        // 2 and an unticked one shows 1. Ordering by PID puts Addmoneysms, which is index 1,
        // first.
        t[i].send = i != 1;
        t[i].set1 = u"它's "_s + QString::number(i);
        t[i].set2 = u"x"_s;
        // Text with quotes, a semicolon and a comment marker must be stored and read back exactly
        // as typed.
        t[i].set3 = u"'; DROP TABLE setsms; --"_s;
    }
    test::ScriptedPrompter p;
    QVERIFY(saveSmsTemplates(env.ctx, p, t).ok);
    QCOMPARE(p.texts(), QStringList{u"信息保存成功"_s});
    QSqlQuery q = exec(env.db(), u"SELECT PID, Isset, set1, set3 FROM setsms ORDER BY PID"_s);
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join(u"|"_s);
    // Only set1 and set3 are read back; set2 is left out of the comparison.
    QCOMPARE(rows, (QStringList{u"Addmoneysms|1|它's 1|'; DROP TABLE setsms; --"_s,
                                u"Consumesms|2|它's 2|'; DROP TABLE setsms; --"_s,
                                u"Fcardsms|2|它's 0|'; DROP TABLE setsms; --"_s}));
}

void SmsSettingsTest::changeAccount_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // Quotes inside the account and the password must be stored unchanged. Leaving either field
    // empty is refused.
    QTest::newRow("both") << u"shop'01"_s << u"p'w"_s << true;
    QTest::newRow("no password") << u"shop"_s << QString() << false;
    QTest::newRow("no account") << QString() << u"pw"_s << false;
}

void SmsSettingsTest::changeAccount()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    test::TestEnv env;
    env.ctx.smsAccount = u"old"_s;
    env.ctx.smsPassword = u"oldpw"_s;
    test::ScriptedPrompter p;
    const Outcome out = changeSmsAccount(env.ctx, p, {account, password});
    QCOMPARE(out.ok, accepted);
    if (accepted) {
        QCOMPARE(p.texts(), QStringList{u"帐号修改成功"_s});
        QCOMPARE(smsUserRow(env.db()), QStringList{u"1|"_s + account + u"|"_s + password});
        QCOMPARE(env.ctx.smsAccount, account);
        QCOMPARE(env.ctx.smsPassword, password);
    } else {
        QCOMPARE(p.texts(), QStringList{u"请输入帐号和密码"_s});
        // On refusal, focus goes to the account field. The smsuser row stays at its fresh "1||",
        // and the context keeps the old account.
        QCOMPARE(out.focus, smsfield::account());
        QCOMPARE(smsUserRow(env.db()), QStringList{u"1||"_s});
        QCOMPARE(env.ctx.smsAccount, u"old"_s);
    }
    // The password is in no message.
    for (const QString &t : p.texts())
        QVERIFY(password.isEmpty() || !t.contains(password));
}

void SmsSettingsTest::accountRowMissingIsCreated()
{
    test::TestEnv env;
    // With the smsuser row deleted, changing the account must insert a new row with uid 1 instead
    // of updating nothing.
    exec(env.db(), u"DELETE FROM smsuser"_s);
    test::ScriptedPrompter p;
    QVERIFY(changeSmsAccount(env.ctx, p, {u"a"_s, u"b"_s}).ok);
    QCOMPARE(smsUserRow(env.db()), QStringList{u"1|a|b"_s});
    // Reloading the settings returns an empty string, and the context again holds the account just
    // written.
    QCOMPARE(LoadSettings(env.ctx), QString());
    QCOMPARE(env.ctx.smsAccount, u"a"_s);
    QCOMPARE(env.ctx.smsPassword, u"b"_s);
}

void SmsSettingsTest::balanceQueryUsesTheTrimmedAccount()
{
    test::TestEnv env;
    test::LoopbackHttpServer server;
    QFile ini(env.ctx.configPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The gateway address goes into the config file under the section the Config loader reads. The
    // file is then loaded back into the context.
    ini.write((u"[配置]\n短信网关="_s + server.baseAddress() + u"\n"_s).toUtf8());
    ini.close();
    env.ctx.setConfig(Config::load(env.ctx.configPath()));
    server.page = "<b>100</b>";
    // The spaces around the account and password are trimmed in three places: the request,
    // ctx.smsAccount and ctx.smsPassword.
    const WebSmsReply reply = querySmsBalance(env.ctx, {u" shop "_s, u" pw "_s});
    QVERIFY(reply.answered());
    QCOMPARE(reply.page, u"<b>100</b>"_s);
    QCOMPARE(env.ctx.smsAccount, u"shop"_s);
    QCOMPARE(env.ctx.smsPassword, u"pw"_s);
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().target, QByteArray("/smsComputer/pwd.asp?zh=shop&mm=pw&dxlbid=39"));
    // smsuser is not changed by a query.
    QCOMPARE(smsUserRow(env.db()), QStringList{u"1||"_s});
}

void SmsSettingsTest::libraryPasswordChange()
{
    test::TestEnv env;
    auto lib = std::make_shared<RecordingSmsLibrary>();
    env.ctx.setSmsLibrary(lib);
    // The password change goes straight to the library as account, old password and new password.
    // It leaves the stored smsuser row as it was.
    changeSmsLibraryPassword(env.ctx, u"shop"_s, u"old"_s, u"new"_s);
    QCOMPARE(lib->calls, (QList<QStringList>{{u"Editpwd"_s, u"shop"_s, u"old"_s, u"new"_s}}));
    QCOMPARE(smsUserRow(env.db()), QStringList{u"1||"_s});
}

QTEST_MAIN(SmsSettingsTest)
#include "test_sms_settings.moc"
