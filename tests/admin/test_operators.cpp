// Operators and their permissions: the dialog's checks, passwords kept as
// hashes, deletion that keeps the history, and permission sets that keep
// what the window does not offer.
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "admin/operators.h"
#include "admin/permissions.h"
#include "admin/sign_in.h"
#include "core/password_hash.h"
#include "core/purviews.h"
#include "devices/till_devices.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Phone and address are fixed. The password fields default to empty, which Add stores as an empty
// password and Modify reads as "keep the stored one", as the tests below check.
OperatorForm form(const QString &id, const QString &name, const QString &pw = {}, const QString &confirm = {})
{
    OperatorForm f;
    f.userId = id;
    f.name = name;
    f.password = pw;
    f.confirmation = confirm;
    f.tel = u"0571-1"_s;
    f.addr = u"杭州"_s;
    return f;
}

// The SQL must use the placeholder :u, since that is the only value bound.
int count(const QSqlDatabase &db, const QString &sql, const QString &user)
{
    return scalar(db, sql, {{u":u"_s, user}}).toInt();
}

// Sorted ascending, so the results can be compared directly with literal lists.
QList<int> stored(const QSqlDatabase &db, const QString &user)
{
    QList<int> out;
    QSqlQuery q =
        exec(db, u"SELECT PurviewID FROM UserPurviews WHERE UserID=:u ORDER BY PurviewID"_s, {{u":u"_s, user}});
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

} // namespace

class OperatorsTest : public QObject {
    Q_OBJECT
private slots:
    void addRefusals_data();
    void addRefusals();
    void addAndModifyKeepPasswordsAsHashes();
    void deleteKeepsTheHistory();
    void numberWithHistoryIsNotGivenAgain_data();
    void numberWithHistoryIsNotGivenAgain();
    void listFiltersByPrefix();
    void permissionsKeepWhatIsNotOffered();
    void permissionsNeedAnOperator();
    void newOperatorSignsInWithTheMenusItWasGiven();
};

// Each row names the single message expected and the field that should get focus. An empty focus
// means the refusal came from the database write, not from a form check.
void OperatorsTest::addRefusals_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // A number made only of a blank still counts as no number, so the number is trimmed before it
    // is checked.
    QTest::newRow("no number") << u" "_s << u"王"_s << u"pw"_s << u"请输入帐号."_s << OperatorForm::userIdField();
    // 9999 is the superuser that a fresh TestEnv already holds, and it is the only Users row
    // there.
    QTest::newRow("number in use") << u"9999"_s << u"王"_s << u"pw"_s << u"您输入的帐号已被使用,请输入别的帐号."_s
                                   << OperatorForm::userIdField();
    QTest::newRow("no name") << u"0001"_s << u""_s << u"pw"_s << u"请输入姓名."_s << OperatorForm::nameField();
    QTest::newRow("confirmation differs")
        << u"0001"_s << u"王"_s << u"px"_s << u"请您确认一下密码正确否."_s << OperatorForm::confirmationField();
    // Written and rolled back, with the failure row.
    QTest::newRow("number too long") << u"00001"_s << u"王"_s << u"pw"_s << u"增加帐号失败。"_s << QString();
}

// Every case must leave the single superuser row, and only the database failure may write a failed
// OpLog row with purview 4050.
void OperatorsTest::addRefusals()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::TestEnv env;
    test::ScriptedPrompter p;
    // The password is always "pw", so only the "px" confirmation case differs from it.
    const Outcome out = operators::save(env.ctx, p, OperatorMode::Add, form(id, name, u"pw"_s, confirm));
    QVERIFY(!out);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM Users"_s).toInt(), 1);
    // The expected description is built in SQL from the trimmed number, so the row "00001" looks
    // for '增加帐号失败.帐号:[00001]'.
    const int failures = count(env.db(),
                               u"SELECT count(*) FROM OpLog WHERE PurviewID=4050 AND Result='失败'"
                               u" AND Description='增加帐号失败.帐号:['||:u||']'"_s,
                               id.trimmed());
    QCOMPARE(failures, focus.isEmpty() ? 1 : 0);
}

void OperatorsTest::addAndModifyKeepPasswordsAsHashes()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    test::ScriptedPrompter p;
    QVERIFY(operators::save(env.ctx, p, OperatorMode::Add, form(u"0001"_s, u"王芳"_s, u"s3cret"_s, u"s3cret"_s)));
    QCOMPARE(p.texts(), QStringList{u"增加帐号成功."_s});
    const QString hash = scalar(db, u"SELECT UserPwd FROM Users WHERE UserID='0001'"_s).toString();
    // The stored value must be in hash form, and only checking it through checkOperatorPassword
    // proves it matches the clear text.
    QVERIFY(password::isHash(hash));
    QVERIFY(checkOperatorPassword(db, u"0001"_s, u"s3cret"_s));
    // Operators added through this path are stored with UserType 3.
    QCOMPARE(scalar(db, u"SELECT UserType FROM Users WHERE UserID='0001'"_s).toInt(), 3);
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE Description='增加帐号成功.帐号:['||:u||']'"_s, u"0001"_s), 1);

    // The dialog never shows the stored password.
    const OperatorForm loaded = operators::load(db, u"0001"_s);
    QCOMPARE(loaded.name, u"王芳"_s);
    QVERIFY(loaded.password.isEmpty() && loaded.confirmation.isEmpty());

    // Both password fields left empty keep the password.
    p.clear();
    // The form leaves both password fields empty, so the stored hash must come through unchanged.
    QVERIFY(operators::save(env.ctx, p, OperatorMode::Modify, form(u"0001"_s, u"王芳芳"_s)));
    QCOMPARE(p.texts(), QStringList{u"修改信息完成."_s});
    QCOMPARE(scalar(db, u"SELECT UserPwd FROM Users WHERE UserID='0001'"_s).toString(), hash);
    QCOMPARE(scalar(db, u"SELECT UserName FROM Users WHERE UserID='0001'"_s).toString(), u"王芳芳"_s);
    // A new one replaces it.
    QVERIFY(operators::save(env.ctx, p, OperatorMode::Modify, form(u"0001"_s, u"王芳"_s, u"new"_s, u"new"_s)));
    QVERIFY(checkOperatorPassword(db, u"0001"_s, u"new"_s));
    QVERIFY(!checkOperatorPassword(db, u"0001"_s, u"s3cret"_s));
    // An empty password with an empty confirmation is a password too when adding.
    QVERIFY(operators::save(env.ctx, p, OperatorMode::Add, form(u"0002"_s, u"李"_s)));
    QVERIFY(checkOperatorPassword(db, u"0002"_s, QString()));
    // The superuser is not changed here.
    QVERIFY(!operators::save(env.ctx, p, OperatorMode::Modify, form(u"9999"_s, u"x"_s)));
    // The refused change also leaves the superuser's name as it was.
    QVERIFY(scalar(db, u"SELECT UserName FROM Users WHERE UserID='9999'"_s).toString() != u"x"_s);
}

void OperatorsTest::deleteKeepsTheHistory()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    test::ScriptedPrompter p;
    QVERIFY(operators::save(env.ctx, p, OperatorMode::Add, form(u"0001"_s, u"王芳"_s)));
    exec(db, u"INSERT INTO UserPurviews(UserID,PurviewID) VALUES('0001',1010),('0001',2010)"_s);
    exec(db, u"INSERT INTO ConsumeMaster(CardID,UserID) VALUES('A1','0001')"_s);
    exec(db, u"INSERT INTO CardBill(CardID,OpUser,Amount) VALUES('A1','0001',5000)"_s);
    // Counted now, so the deletion below can be shown to add exactly one log row.
    const int logRows = scalar(db, u"SELECT count(*) FROM OpLog"_s).toInt();

    // The superuser and the signed-in operator stay.
    p.clear();
    QVERIFY(!operators::remove(env.ctx, p, u"9999"_s));
    QCOMPARE(p.texts(), QStringList{u"超级用户不能被删除."_s});
    QCOMPARE(p.entries.first().icon, Icon::Error);
    // Making 0001 the signed-in operator turns it into the forbidden case. The superuser is
    // restored afterwards so the later removals are allowed.
    env.ctx.operatorId = u"0001"_s;
    QVERIFY(!operators::remove(env.ctx, p, u"0001"_s));
    env.ctx.operatorId = AppContext::superuserId();

    // No keeps everything.
    p.clear();
    // The scripted prompter answers the confirmation question with no.
    p.answers = {false};
    QVERIFY(!operators::remove(env.ctx, p, u"0001"_s));
    QCOMPARE(p.texts(), QStringList{u"是否删除帐号<王芳>?"_s});
    // The delete question starts with No as its default button.
    QVERIFY(p.entries.first().defaultNo);
    QCOMPARE(count(db, u"SELECT count(*) FROM Users WHERE UserID=:u"_s, u"0001"_s), 1);

    p.clear();
    p.answers = {true};
    QVERIFY(operators::remove(env.ctx, p, u"0001"_s));
    QCOMPARE(p.texts(), QStringList{u"是否删除帐号<王芳>?"_s});
    QCOMPARE(count(db, u"SELECT count(*) FROM Users WHERE UserID=:u"_s, u"0001"_s), 0);
    // Only the purview rows go with the operator. The sale and the card bill under its number stay
    // for the reports.
    QCOMPARE(count(db, u"SELECT count(*) FROM UserPurviews WHERE UserID=:u"_s, u"0001"_s), 0);
    QCOMPARE(count(db, u"SELECT count(*) FROM ConsumeMaster WHERE UserID=:u"_s, u"0001"_s), 1);
    QCOMPARE(count(db, u"SELECT count(*) FROM CardBill WHERE OpUser=:u"_s, u"0001"_s), 1);
    QCOMPARE(scalar(db, u"SELECT count(*) FROM OpLog"_s).toInt(), logRows + 1);
    // The success row names the operator by name, not by number.
    QCOMPARE(scalar(db, u"SELECT Description FROM OpLog ORDER BY ID DESC LIMIT 1"_s).toString(),
             u"删除帐号成功.姓名:[王芳]"_s);
}

// Each row leaves history under 0007 in a different table and column. The last row uses 00070,
// which shows the match is exact and not by prefix.
void OperatorsTest::numberWithHistoryIsNotGivenAgain_data()
{
    QTest::addColumn<QString>("row"); // written under a deleted operator's number
    QTest::addColumn<bool>("refused");
    QTest::newRow("sale") << u"INSERT INTO ConsumeMaster(CardID,UserID) VALUES('A1','0007')"_s << true;
    QTest::newRow("card operation") << u"INSERT INTO CardBill(CardID,OpUser) VALUES('A1','0007')"_s << true;
    QTest::newRow("card change") << u"INSERT INTO ChangeCard(OldCardID,OpUser) VALUES('A1','0007')"_s << true;
    QTest::newRow("points exchange") << u"INSERT INTO jf_thsp(CardID,opuser) VALUES('A1','0007')"_s << true;
    QTest::newRow("expense") << u"INSERT INTO zcqd(OpUser,Amount) VALUES('0007',1)"_s << true;
    QTest::newRow("stock receipt") << u"INSERT INTO jhd(spid,czy) VALUES(1,'0007')"_s << true;
    QTest::newRow("salesperson row") << u"INSERT INTO ywy(fcardid,fuserid) VALUES('A1','0007')"_s << true;
    QTest::newRow("stock-take") << u"INSERT INTO pdmx(spmc,zdzk) VALUES('衬衫','0007')"_s << true;
    QTest::newRow("another number's history") << u"INSERT INTO CardBill(CardID,OpUser) VALUES('A1','00070')"_s << false;
}

// A new operator under the number of a deleted one would take over its
// sales in every report and the shift handover.
void OperatorsTest::numberWithHistoryIsNotGivenAgain()
{
    QFETCH(QString, row);
    QFETCH(bool, refused);
    test::TestEnv env;
    exec(env.db(), row);
    test::ScriptedPrompter p;
    const Outcome out = operators::save(env.ctx, p, OperatorMode::Add, form(u"0007"_s, u"王"_s));
    // A refusal adds no Users row and puts the focus back on the number.
    QCOMPARE(out.ok, !refused);
    QCOMPARE(count(env.db(), u"SELECT count(*) FROM Users WHERE UserID=:u"_s, u"0007"_s), refused ? 0 : 1);
    if (refused) {
        QCOMPARE(p.texts(), QStringList{u"您输入的帐号已被使用,请输入别的帐号."_s});
        QCOMPARE(out.focus, OperatorForm::userIdField());
    }
}

void OperatorsTest::listFiltersByPrefix()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, u"INSERT INTO Users(UserID,UserName) VALUES('1001','张三'),('1_02','张_四'),('2001','李四')"_s);
    // Runs the listing query with its own binds, ordered by number so the lists compare stably.
    auto ids = [&](const QString &id, const QString &name) {
        const QueryTableModel::Query q = operators::listQuery(id, name);
        QStringList out;
        QSqlQuery r = exec(db, q.sql + u" ORDER BY UserID"_s, q.binds);
        while (r.next())
            out << r.value(QStringLiteral("UserID")).toString();
        return out;
    };
    // The prefix "1" matches 1001 and 1_02 but not 2001.
    QCOMPARE(ids(u"1"_s, {}), (QStringList{u"1001"_s, u"1_02"_s}));
    // Empty filters list every operator, the superuser 9999 included.
    QCOMPARE(ids({}, {}), (QStringList{u"1001"_s, u"1_02"_s, u"2001"_s, u"9999"_s}));
    // "_" is a character, not a wildcard.
    QCOMPARE(ids(u"1_"_s, {}), QStringList{u"1_02"_s});
    // A name prefix filters the same way: "张" matches 张三 and 张_四 but not 李四.
    QCOMPARE(ids({}, u"张"_s), (QStringList{u"1001"_s, u"1_02"_s}));
    // For the prefix "1", the sum is 2.0, the same as the two operators listed above.
    QCOMPARE(operators::usernumSum(db, operators::listQuery(u"1"_s, {})), 2.0);
}

void OperatorsTest::permissionsKeepWhatIsNotOffered()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, u"INSERT INTO Users(UserID,UserName) VALUES('0001','王芳'),('0002','李四')"_s);
    // 4030 (the gifts rule) and 4090 are not offered by the window.
    exec(db, u"INSERT INTO UserPurviews(UserID,PurviewID) VALUES('0001',4030),('0001',4090),('0001',1010),"
             u"('0002',2010)"_s);

    const QList<permissions::OperatorEntry> entries = permissions::operatorEntries(db);
    // The superuser 9999 is not an entry, so only 0001 and 0002 are listed.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().userId, u"0001"_s);
    // The shown text is the name, spaces, then the number in brackets.
    QCOMPARE(entries.first().shown, u"王芳        [0001]"_s);
    // Only offered purviews come back, so 4030 and 4090 drop out and 1010 is left.
    QCOMPARE(permissions::heldOffered(db, u"0001"_s), QList<int>{1010});

    test::ScriptedPrompter p;
    // Saving {2010, 3060} replaces the offered 1010 and must keep the unoffered 4030 and 4090,
    // while 0002's row stays untouched.
    QVERIFY(permissions::save(env.ctx, p, {u"0001"_s, {2010, 3060}}));
    QCOMPARE(p.texts(), QStringList{u"操作员授权操作成功,新权限将在下次登录时生效。"_s});
    QCOMPARE(stored(db, u"0001"_s), (QList<int>{2010, 3060, 4030, 4090}));
    QCOMPARE(stored(db, u"0002"_s), QList<int>{2010});
    // The log names the operator doing the change, which is the superuser in a fresh TestEnv.
    QCOMPARE(scalar(db, u"SELECT Description FROM OpLog ORDER BY ID DESC LIMIT 1"_s).toString(),
             u"权限修改成功,操作员工号:<9999>."_s);
    // The menus these give at the next sign-in.
    const MenuVisibility v = ApplyMenuPurviews(db, u"0001"_s);
    // Holding 2010 and 3060 shows checkout and detail-query, while card-issue stays hidden.
    QVERIFY(v.shows(u"checkout"_s, Shown::ByPurview));
    QVERIFY(v.shows(u"detail-query"_s, Shown::ByPurview));
    QVERIFY(!v.shows(u"card-issue"_s, Shown::ByPurview));

    // An empty held list removes every offered purview.
    QVERIFY(permissions::save(env.ctx, p, {u"0001"_s, {}}));
    QCOMPARE(stored(db, u"0001"_s), (QList<int>{4030, 4090}));
}

void OperatorsTest::permissionsNeedAnOperator()
{
    test::TestEnv env;
    // A fresh environment has no operators to offer, since the superuser is never listed.
    QVERIFY(permissions::operatorEntries(env.db()).isEmpty());
    test::ScriptedPrompter p;
    // An empty operator number is refused before any purview is written, with caption 提示 and focus
    // on the operator field.
    const Outcome out = permissions::save(env.ctx, p, {QString(), {1010}});
    QVERIFY(!out);
    QCOMPARE(out.focus, permissions::operatorField());
    QCOMPARE(p.texts(), QStringList{u"请选择要授权的操作员."_s});
    QCOMPARE(p.entries.first().caption, u"提示"_s);
}

void OperatorsTest::newOperatorSignsInWithTheMenusItWasGiven()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    QVERIFY(operators::save(env.ctx, p, OperatorMode::Add, form(u"0007"_s, u"赵敏"_s, u"pw7"_s, u"pw7"_s)));
    QVERIFY(permissions::save(env.ctx, p, {u"0007"_s, {1020, 2010}}));

    // A second context shares the clock and the program folder, so it reads the same database as a
    // separate till.
    AppContext till(env.clock);
    useNoDevices(till);
    till.programDir = env.ctx.programDir;
    // Sign-in is by name. The wrong password is tried first and must be refused before the right
    // one is accepted.
    QVERIFY(!signIn(till, p, {u"赵敏"_s, u"wrong"_s}));
    QVERIFY(signIn(till, p, {u"赵敏"_s, u"pw7"_s}));
    QCOMPARE(till.operatorId, u"0007"_s);
    const MenuVisibility v = ApplyMenuPurviews(till.db(), till.operatorId);
    // Purviews 1020 and 2010 show recharge and checkout, while card-issue and the operators window
    // stay hidden.
    QVERIFY(v.shows(u"recharge"_s, Shown::ByPurview));
    QVERIFY(v.shows(u"checkout"_s, Shown::ByPurview));
    QVERIFY(v.shows(u"checkout"_s, Shown::ByPurview));
    QVERIFY(!v.shows(u"card-issue"_s, Shown::ByPurview));
    QVERIFY(!v.shows(u"operators"_s, Shown::ByPurview));
}

// The test needs no widgets, so it runs without a GUI application.
QTEST_GUILESS_MAIN(OperatorsTest)
#include "test_operators.moc"
