/*
 * Tests changePassword in its card and operator modes, each case on a fresh test database with a
 * scripted prompter standing in for the dialogs. A case seeds the row to change, calls
 * changePassword once, then checks the single prompt (text, caption or icon), the field it asks to
 * focus, the stored password before and after, and the OpLog rows written. Card passwords are
 * seeded already hashed, while the added operator's password is stored as plain text. The last
 * test makes every UPDATE on one table fail, to show that a refused write ends as a logged
 * failure.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "cards/password_change.h"
#include "core/password_hash.h"

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

QString stored(const QSqlDatabase &db, const QString &sql, const QString &key)
{
    // Binds the key to :k and returns the query's single value as text.
    return scalar(db, sql, {{u":k"_s, key}}).toString();
}

QString storedCardPassword(const QSqlDatabase &db, const QString &card)
{
    return stored(db, u"SELECT CardPwd FROM CardInfo WHERE CardID=:k"_s, card);
}

QString storedOperatorPassword(const QSqlDatabase &db, const QString &id)
{
    return stored(db, u"SELECT UserPwd FROM Users WHERE UserID=:k"_s, id);
}

// The OpLog rows as "purview|result|description".
QStringList logRows(const QSqlDatabase &db)
{
    QStringList out;
    // Ordered by ID so the list keeps the order the rows were written in, and the QCOMPARE against
    // an expected list is stable.
    QSqlQuery q = exec(db, u"SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID"_s);
    while (q.next())
        out << q.value(0).toString() + u"|"_s + q.value(1).toString() + u"|"_s + q.value(2).toString();
    return out;
}

void addOperator(const QSqlDatabase &db, const QString &id, const QString &pwd)
{
    // The password is stored exactly as given, with no hashing.
    exec(db, u"INSERT INTO Users(UserID,UserName,UserPwd,UserType) VALUES(:i,:n,:p,3)"_s,
         {{u":i"_s, id}, {u":n"_s, u"收银员"_s}, {u":p"_s, pwd}});
}

} // namespace

class PasswordChangeTest : public QObject {
    Q_OBJECT
private slots:
    void cardPassword_data();
    void cardPassword();
    void operatorPassword_data();
    void operatorPassword();
    void refusedUpdateIsAFailure_data();
    void refusedUpdateIsAFailure();
};

void PasswordChangeTest::cardPassword_data()
{
    QTest::addColumn<QString>("identity"); // the member's CPH
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    // An empty focus means the change is expected to succeed; otherwise it is the field the form
    // should return to.
    QTest::addColumn<QString>("focus");

    // Used as the member's identity number, and in "by identity number" also typed as the old
    // password.
    const QString id = u"330102199001011234"_s;
    QTest::newRow("by old password") << id << u"80001"_s << u"123"_s << u"new"_s << u"会员卡密码修改成功."_s
                                     << QString();
    // The number has spaces around it and still finds card 80001, and the identity number works in
    // place of the old password.
    QTest::newRow("by identity number") << id << u" 80001 "_s << id << u"new"_s << u"会员卡密码修改成功."_s
                                        << QString();
    // A number of only spaces counts as no number at all.
    QTest::newRow("no number") << id << u" "_s << u"123"_s << u"new"_s << u"请输入卡号。"_s << passwordfield::number();
    QTest::newRow("unknown card") << id << u"80002"_s << u"123"_s << u"new"_s << u"你输入的卡号不存在,请重新输入。"_s
                                  << passwordfield::number();
    QTest::newRow("wrong old password") << id << u"80001"_s << u"12"_s << u"new"_s << u"原密码或卡号不正确"_s
                                        << passwordfield::oldPassword();
    // An empty identity number on file matches nothing, not an empty entry.
    QTest::newRow("empty identity on file")
        << QString() << u"80001"_s << QString() << u"new"_s << u"原密码或卡号不正确"_s << passwordfield::oldPassword();
    QTest::newRow("entries differ") << id << u"80001"_s << u"123"_s << u"neu"_s << u"两次输入的密码不同。"_s
                                    << passwordfield::confirmation();
}

void PasswordChangeTest::cardPassword()
{
    QFETCH(QString, identity);
    QFETCH(QString, number);
    QFETCH(QString, old);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    test::TestEnv env;
    test::MemberCard c;
    c.identityNo = identity;
    test::addMemberCard(env.db(), c);
    // Every card gets the hash of "123", so "by old password" matches; `before` is read after
    // this, so failing cases compare against that hash.
    exec(env.db(), u"UPDATE CardInfo SET CardPwd=:p"_s, {{u":p"_s, password::hash(u"123"_s)}});
    const QString before = storedCardPassword(env.db(), c.cardId);

    test::ScriptedPrompter p;
    const Outcome out = changePassword(env.ctx, p, {PasswordMode::CardPassword, number, old, u"new"_s, confirm});
    // Each case, whether it succeeds or fails, shows exactly one message.
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
    // The change succeeds exactly when no field is to be focused.
    QCOMPARE(out.ok, focus.isEmpty());
    QCOMPARE(out.focus, focus);
    const QString after = storedCardPassword(env.db(), c.cardId);
    if (out.ok) {
        QVERIFY(password::isHash(after));
        QVERIFY(password::verify(u"new"_s, after));
        // 80001 is the card number the test's member card is given, as the log row expects.
        QCOMPARE(logRows(env.db()), QStringList{u"1030|成功|修改卡密码成功.卡号[80001]"_s});
    } else {
        // On any refusal the stored hash stays as it was and nothing is logged.
        QCOMPARE(after, before);
        QVERIFY(logRows(env.db()).isEmpty());
    }
}

void PasswordChangeTest::operatorPassword_data()
{
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");

    QTest::newRow("right old password") << u"0001"_s << u"abc"_s << u"new"_s << u"用户密码修改成功."_s << u"系统提示"_s
                                        << QString();
    QTest::newRow("wrong old password") << u"0001"_s << u"abd"_s << u"new"_s << u"你输入的原密码不正确,请重新输入."_s
                                        << u"系统提示"_s << passwordfield::oldPassword();
    // Operator 9999 is not added here, so it comes with the test database; its change succeeds
    // whatever old password is typed.
    QTest::newRow("superuser without old password")
        << u"9999"_s << u"whatever"_s << u"new"_s << u"用户密码修改成功."_s << u"系统提示"_s << QString();
    // Mismatched entries are the one case shown under a different caption, hence the caption
    // column.
    QTest::newRow("entries differ") << u"0001"_s << u"abc"_s << u"neu"_s << u"请确认两次所输入的用户新密码正确否。"_s
                                    << u"提示"_s << passwordfield::confirmation();
}

void PasswordChangeTest::operatorPassword()
{
    QFETCH(QString, operatorId);
    QFETCH(QString, old);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    test::TestEnv env;
    addOperator(env.db(), u"0001"_s, u"abc"_s); // not yet a hash: compared as text
    // Whose password changes follows the signed-in operator.
    env.ctx.operatorId = operatorId;
    const QString before = storedOperatorPassword(env.db(), operatorId);

    test::ScriptedPrompter p;
    // The number field is ignored: the operator is the signed-in one.
    const Outcome out = changePassword(env.ctx, p, {PasswordMode::OperatorPassword, u"0002"_s, old, u"new"_s, confirm});
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, caption);
    QCOMPARE(out.focus, focus);
    const QString after = storedOperatorPassword(env.db(), operatorId);
    // Success is read from the expected focus here, so out.ok is checked explicitly in both
    // branches.
    if (focus.isEmpty()) {
        QVERIFY(out.ok);
        QVERIFY(password::verify(u"new"_s, after));
        // The new password is stored as a hash even though the old one was compared as plain text.
        QVERIFY(password::isHash(after));
        QCOMPARE(logRows(env.db()), QStringList{u"4060|成功|修改用户密码成功.用户工号["_s + operatorId + u"]"_s});
    } else {
        QVERIFY(!out.ok);
        QCOMPARE(after, before);
    }
}

void PasswordChangeTest::refusedUpdateIsAFailure_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("logRow");
    // The mode is kept as an int in the data table and cast back to PasswordMode when called.
    QTest::newRow("card row refused") << int(PasswordMode::CardPassword) << u"CardInfo"_s
                                      << u"1030|失败|修改卡密码失败.卡号[80001]"_s;
    QTest::newRow("operator row refused")
        << int(PasswordMode::OperatorPassword) << u"Users"_s << u"4060|失败|修改用户密码失败.用户工号[9999]"_s;
}

void PasswordChangeTest::refusedUpdateIsAFailure()
{
    QFETCH(int, mode);
    QFETCH(QString, table);
    QFETCH(QString, logRow);
    test::TestEnv env;
    // The default card is 80001 with identity 330102199001011234, which is passed as the old
    // password below so the card mode gets as far as the write; the operator mode acts for the
    // signed-in operator, logged as 9999.
    test::addMemberCard(env.db(), test::MemberCard{});
    // From here every UPDATE on `table` fails with the given message.
    test::failWrites(env.db(), table, u"UPDATE"_s, u"locked"_s);
    test::ScriptedPrompter p;
    const Outcome out =
        changePassword(env.ctx, p, {PasswordMode(mode), u"80001"_s, u"330102199001011234"_s, u"n"_s, u"n"_s});
    QVERIFY(!out.ok);
    // Exactly one prompt, an error, that does not claim success, while the OpLog still records the
    // failure.
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries.first().icon, Icon::Error);
    QVERIFY(!p.lastText().contains(u"成功"_s));
    QCOMPARE(logRows(env.db()), QStringList{logRow});
}

QTEST_MAIN(PasswordChangeTest)
#include "test_password_change.moc"
