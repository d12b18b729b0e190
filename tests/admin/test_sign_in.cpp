// Signing in, unlocking the screen and the access code prompt.
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "admin/sign_in.h"
#include "core/password_hash.h"

#include <QFile>
#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Every refused sign-in shows this one message, whether no name was chosen, the name is unknown or
// the password is wrong.
const QString kWrong = u"帐号或密码错误,请重输入."_s;

// Replaces the operators by `rows`, each "id|name|password"; a password
// written as "plain:xyz" is stored as text, the way an older database holds it.
void setOperators(const QSqlDatabase &db, const QStringList &rows)
{
    // Deleting first leaves only the given rows, in the given order, which the same-name cases
    // rely on.
    exec(db, u"DELETE FROM Users"_s);
    for (const QString &r : rows) {
        const QStringList f = r.split(u'|');
        // value(2) yields an empty string when the row has no third field, so "id|name" and
        // "id|name|" both mean no password.
        QString pwd = f.value(2);
        // A "plain:" row keeps its text after the six-character prefix, so "plain:abc" stores abc.
        // An empty password gets the environment's cached hash of the empty text, and any other
        // password is hashed with password::hash.
        if (pwd.startsWith(u"plain:"_s))
            pwd = pwd.mid(6);
        else
            pwd = pwd.isEmpty() ? test::TestEnv::cachedEmptyHash() : password::hash(pwd);
        exec(db, u"INSERT INTO Users(UserID, UserName, UserPwd) VALUES(:i, :n, :p)"_s,
             {{u":i"_s, f.value(0)}, {u":n"_s, f.value(1)}, {u":p"_s, pwd}});
    }
}

// Reads UserPwd as text, so a test can see whether a sign-in rewrote it.
QString storedPassword(const QSqlDatabase &db, const QString &id)
{
    return scalar(db, u"SELECT UserPwd FROM Users WHERE UserID=:i"_s, {{u":i"_s, id}}).toString();
}

} // namespace

class SignInTest : public QObject {
    Q_OBJECT
private slots:
    void signIn_data();
    void signIn();
    void legacyPasswordIsReplacedByHash();
    void failedLogWriteChangesNothing();
    void operatorListInTableOrder();
    void unlock_data();
    void unlock();
    void accessCode_data();
    void accessCode();
};

void SignInTest::signIn_data()
{
    QTest::addColumn<QStringList>("operators");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("signedIn"); // empty: refused

    // The superuser 9999 has an empty password that is stored hashed, because it has no "plain:"
    // prefix.
    const QStringList admin{u"9999|系统管理员|"_s};
    QTest::newRow("superuser, empty password") << admin << u"系统管理员"_s << QString() << u"9999"_s;
    QTest::newRow("superuser, wrong password") << admin << u"系统管理员"_s << u"x"_s << QString();
    // Choosing no operator is refused with the same message as a wrong password.
    QTest::newRow("no operator chosen") << admin << QString() << QString() << QString();
    QTest::newRow("unknown name") << admin << u"张三"_s << QString() << QString();
    const QStringList twins{u"0001|张三|aaa"_s, u"0002|张三|bbb"_s};
    QTest::newRow("same name, second password") << twins << u"张三"_s << u"bbb"_s << u"0002"_s;
    QTest::newRow("same name, first password") << twins << u"张三"_s << u"aaa"_s << u"0001"_s;
    // Both rows match name and password. The row inserted first, 0005, signs in, not the lower id.
    QTest::newRow("same name and password: first row")
        << QStringList{u"0005|李四|x"_s, u"0004|李四|x"_s} << u"李四"_s << u"x"_s << u"0005"_s;
    // The hash check is case sensitive, so "Secret" does not accept "secret".
    QTest::newRow("case matters") << QStringList{u"0001|王五|Secret"_s} << u"王五"_s << u"secret"_s << QString();
    QTest::newRow("quotes in name and password")
        << QStringList{u"0001|O'Neil \"Jr\"|p'w\"d"_s} << u"O'Neil \"Jr\""_s << u"p'w\"d"_s << u"0001"_s;
    // The quoted text is taken as one plain name. No operator has that name, so it is refused.
    QTest::newRow("quote trick in the name")
        << QStringList{u"0001|赵六|z"_s} << u"x' OR '1'='1"_s << u"z"_s << QString();
    // The stored password is plain text here, so the quoted text is compared as it stands and
    // fails.
    QTest::newRow("quote trick in the password")
        << QStringList{u"0001|赵六|plain:z"_s} << u"赵六"_s << u"' OR '1'='1"_s << QString();
    // With an empty table even the superuser's name is refused.
    QTest::newRow("no operators at all") << QStringList{} << u"系统管理员"_s << QString() << QString();
}

void SignInTest::signIn()
{
    QFETCH(QStringList, operators);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, signedIn);

    test::TestEnv env;
    // Cleared so that in a refused row, where signedIn is empty, the comparison proves sign-in set
    // nothing.
    env.ctx.operatorId.clear();
    setOperators(env.db(), operators);
    test::ScriptedPrompter prompter;
    const bool ok = hy::signIn(env.ctx, prompter, {name, password}).ok;
    QCOMPARE(ok, !signedIn.isEmpty());
    QCOMPARE(env.ctx.operatorId, signedIn);

    // Opened before the branch so both outcomes can end with the same check on the rows that
    // remain.
    QSqlQuery log = exec(env.db(), u"SELECT UserID, PurviewID, Result, Description FROM OpLog"_s);
    if (ok) {
        // A success shows no prompt and logs one row under purview 9010.
        QVERIFY(prompter.entries.isEmpty());
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toString(), signedIn);
        QCOMPARE(log.value(1).toInt(), 9010);
        QCOMPARE(log.value(2).toString(), u"成功"_s);
        QCOMPARE(log.value(3).toString(), u"登录成功,操作员登录成功."_s);
    } else {
        // A refusal shows exactly one information box with the fixed caption, and it is not a
        // question.
        QCOMPARE(prompter.entries.size(), 1);
        QCOMPARE(prompter.entries[0].text, kWrong);
        QCOMPARE(prompter.entries[0].caption, u"系统提示"_s);
        QCOMPARE(prompter.entries[0].icon, Icon::Information);
        QVERIFY(!prompter.entries[0].question);
    }
    // After a success the branch above already read the one row, so the cursor is now past the
    // end.
    QCOMPARE(log.next(), false); // failures are not logged; success once
}

void SignInTest::legacyPasswordIsReplacedByHash()
{
    test::TestEnv env;
    setOperators(env.db(), {u"0001|张三|plain:abc"_s, u"0002|李四|plain:"_s});
    test::ScriptedPrompter prompter;

    // A wrong password leaves the stored text alone.
    QVERIFY(!hy::signIn(env.ctx, prompter, {u"张三"_s, u"abd"_s}));
    QCOMPARE(storedPassword(env.db(), u"0001"_s), u"abc"_s);

    // The right password signs in and rewrites the stored text as a hash.
    QVERIFY(hy::signIn(env.ctx, prompter, {u"张三"_s, u"abc"_s}));
    const QString stored = storedPassword(env.db(), u"0001"_s);
    QVERIFY(password::isHash(stored));
    // The hash does not contain the plain text, yet it still verifies against it.
    QVERIFY(!stored.contains(u"abc"_s));
    QVERIFY(password::verify(u"abc"_s, stored));
    // Signing in again now checks against the hash.
    QVERIFY(hy::signIn(env.ctx, prompter, {u"张三"_s, u"abc"_s}));
    // Typing the stored hash itself is refused, so the typed text is hashed and verified, not
    // compared with the stored text.
    QVERIFY(!hy::signIn(env.ctx, prompter, {u"张三"_s, stored})); // the hash is no password

    // An empty stored password and a NULL one both mean "no password".
    QVERIFY(hy::signIn(env.ctx, prompter, {u"李四"_s, QString()}));
    // The empty stored text is also replaced by a hash on this sign-in.
    QVERIFY(password::isHash(storedPassword(env.db(), u"0002"_s)));
    // Set to NULL after the upgrade, the password still accepts an empty entry, just as the empty
    // text did.
    exec(env.db(), u"UPDATE Users SET UserPwd=NULL WHERE UserID='0002'"_s);
    QVERIFY(hy::signIn(env.ctx, prompter, {u"李四"_s, QString()}));
    QCOMPARE(env.ctx.operatorId, u"0002"_s);
}

void SignInTest::failedLogWriteChangesNothing()
{
    test::TestEnv env;
    env.ctx.operatorId.clear();
    setOperators(env.db(), {u"0001|张三|plain:abc"_s});
    // From here every INSERT into OpLog fails, so the sign-in cannot log its success.
    test::failWrites(env.db(), u"OpLog"_s, u"INSERT"_s);
    test::ScriptedPrompter prompter;
    // Without the log row the sign-in is refused with one error box, and no operator is set.
    QVERIFY(!hy::signIn(env.ctx, prompter, {u"张三"_s, u"abc"_s}));
    QCOMPARE(prompter.entries.size(), 1);
    QCOMPARE(prompter.entries[0].icon, Icon::Error);
    QCOMPARE(env.ctx.operatorId, QString());
    // The hash goes with the log row: both or neither.
    QCOMPARE(storedPassword(env.db(), u"0001"_s), u"abc"_s);
}

void SignInTest::operatorListInTableOrder()
{
    test::TestEnv env;
    // Inserted out of id order: 0009, then 0001, then 9999.
    setOperators(env.db(), {u"0009|乙|plain:"_s, u"0001|甲|plain:"_s, u"9999|系统管理员|plain:"_s});
    // Names come back in insertion order, not sorted by id or by name.
    QCOMPARE(operatorNames(env.db()), (QStringList{u"乙"_s, u"甲"_s, u"系统管理员"_s}));
    setOperators(env.db(), {});
    // An empty table gives an empty list.
    QCOMPARE(operatorNames(env.db()), QStringList());
}

void SignInTest::unlock_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    // 0001 has "aaa", 0002 has "bbb", 0003 still has the plain text "ccc".
    QTest::newRow("own password") << u"0001"_s << u"aaa"_s << true;
    QTest::newRow("another operator's password") << u"0001"_s << u"bbb"_s << false;
    QTest::newRow("empty") << u"0001"_s << QString() << false;
    QTest::newRow("legacy text password") << u"0003"_s << u"ccc"_s << true;
    QTest::newRow("legacy, wrong") << u"0003"_s << u"cc"_s << false;
    // An id with no row never opens.
    QTest::newRow("operator gone") << u"0042"_s << QString() << false;
}

void SignInTest::unlock()
{
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    test::TestEnv env;
    setOperators(env.db(), {u"0001|甲|aaa"_s, u"0002|乙|bbb"_s, u"0003|丙|plain:ccc"_s});
    // checkOperatorPassword takes the operator id, not the name, and is true only for that
    // operator's own password.
    QCOMPARE(checkOperatorPassword(env.db(), user, typed), opens);
    // For 0003 the plain text becomes a hash exactly when the unlock succeeds. A wrong attempt
    // leaves the text as it was.
    if (user == u"0003"_s)
        QCOMPARE(password::isHash(storedPassword(env.db(), user)), opens);
    // Unlocking writes no log row, whether it opens or not.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM OpLog"_s).toInt(), 0);
}

void SignInTest::accessCode_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: no config.ini
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("ok");
    // With no config the built-in code applies. It must match exactly: case counts and spaces are
    // not trimmed.
    QTest::newRow("default code") << QByteArray() << u"qvt583"_s << true;
    QTest::newRow("default code, other case") << QByteArray() << u"QVT583"_s << false;
    QTest::newRow("default code, trailing space") << QByteArray() << u"qvt583 "_s << false;
    // An empty account never matches.
    QTest::newRow("empty account") << QByteArray() << QString() << false;
    // A UTF-8 config whose 访问码 key under [配置] sets the shop's own code.
    const QByteArray own = u"[配置]\n访问码=shop9\n"_s.toUtf8();
    QTest::newRow("configured code") << own << u"shop9"_s << true;
    // The configured code replaces the built-in one instead of being accepted alongside it.
    QTest::newRow("configured code replaces default") << own << u"qvt583"_s << false;
    // A config that lacks the key falls back to the built-in code.
    QTest::newRow("config without the key") << u"[配置]\n标题=x\n"_s.toUtf8() << u"qvt583"_s << true;
}

void SignInTest::accessCode()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, account);
    QFETCH(bool, ok);
    test::TestEnv env;
    // Parses the row's bytes as the context's config. The empty rows are the case with no
    // config.ini.
    env.ctx.setConfig(Config::parse(config));
    test::ScriptedPrompter prompter;
    QCOMPARE(checkAccessCode(env.ctx, prompter, account).ok, ok);
    if (ok) {
        QVERIFY(prompter.entries.isEmpty());
    } else {
        QCOMPARE(prompter.entries.size(), 1);
        // A refused code shows one information box whose text and caption differ from the sign-in
        // refusal.
        QCOMPARE(prompter.entries[0].text, u"帐号或密码错误."_s);
        QCOMPARE(prompter.entries[0].caption, u"提示"_s);
        QCOMPARE(prompter.entries[0].icon, Icon::Information);
    }
}

QTEST_GUILESS_MAIN(SignInTest)
#include "test_sign_in.moc"
