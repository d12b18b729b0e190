/*
 * Exercises the member and card lists in two ways. For quick search, cardSearch and memberSearch
 * return SQL with bind values, and the test runs that query directly to check which cards or names
 * are found. For deletion, addCardWithHistory seeds one row in each table that refers to a card,
 * and rowsOf counts them again. That gives 8 rows per untouched card, with ConsumeDetail checked
 * on its own. deleteMember and deleteCard take their confirmation from a ScriptedPrompter and log
 * to OpLog under PurviewID 4083 and 4082. A forced DELETE failure must leave every row in place.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "members/member_lists.h"

#include <QSqlQuery>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Runs the query with its binds, reads one field from each row and sorts the result, so expected
// lists do not depend on SQL row order.
QStringList column(const QSqlDatabase &db, const QueryTableModel::Query &q, const QString &field)
{
    QSqlQuery rows = exec(db, q.sql, q.binds);
    QStringList out;
    while (rows.next())
        out << rows.value(field).toString();
    out.sort();
    return out;
}

// These are the tables that link to a card through a CardID column. ChangeCard, ywy and
// ConsumeDetail use other columns and are handled separately below.
const char *const kCardTables[] = {"CardBill", "JF_THSP", "KGSXXB", "kzssp", "ConsumeMaster"};

// A card with one row in every table that refers to it.
void addCardWithHistory(const QSqlDatabase &db, const QString &card, const QString &member)
{
    test::MemberCard m;
    m.cardId = card;
    m.customerId = member;
    test::addMemberCard(db, m);
    for (const char *table : kCardTables)
        exec(db, u"INSERT INTO "_s + QString::fromLatin1(table) + u"(CardID) VALUES(:c)"_s, {{u":c"_s, card}});
    // ConsumeDetail links to a sale through ConsumeSN rather than CardID. max(ConsumeSN) is taken
    // as the ConsumeMaster row just inserted for this card.
    const int sn = scalar(db, u"SELECT max(ConsumeSN) FROM ConsumeMaster"_s).toInt();
    exec(db, u"INSERT INTO ConsumeDetail(ConsumeSN) VALUES(:s)"_s, {{u":s"_s, sn}});
    exec(db, u"INSERT INTO ChangeCard(NewCardID) VALUES(:c)"_s, {{u":c"_s, card}});
    exec(db, u"INSERT INTO ywy(fcardid) VALUES(:c)"_s, {{u":c"_s, card}});
}

// Counts every row tied to the card: the five CardID tables, CardInfo, ChangeCard.NewCardID and
// ywy.fcardid. After addCardWithHistory this gives 5 + 1 + 1 + 1 = 8.
int rowsOf(const QSqlDatabase &db, const QString &card)
{
    int n = 0;
    for (const char *table : kCardTables)
        n += scalar(db, u"SELECT count(*) FROM "_s + QString::fromLatin1(table) + u" WHERE CardID=:c"_s,
                    {{u":c"_s, card}})
                 .toInt();
    n += scalar(db, u"SELECT count(*) FROM CardInfo WHERE CardID=:c"_s, {{u":c"_s, card}}).toInt();
    n += scalar(db, u"SELECT count(*) FROM ChangeCard WHERE NewCardID=:c"_s, {{u":c"_s, card}}).toInt();
    n += scalar(db, u"SELECT count(*) FROM ywy WHERE fcardid=:c"_s, {{u":c"_s, card}}).toInt();
    return n;
}

} // namespace

class MemberListsTest : public QObject {
    Q_OBJECT
private slots:
    void quickSearch_data();
    void quickSearch();
    void memberDeleteTakesEveryCard();
    void cardDeleteKeepsAMemberWithAnotherCard();
    void failedDeleteChangesNothing();
};

void MemberListsTest::quickSearch_data()
{
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("found");
    // The prefix "已" matches the three cards whose state starts with it, but not 6001, whose state
    // is 正使用.
    QTest::newRow("state prefix") << true << u"卡状态"_s << u"已"_s << QStringList{u"7001"_s, u"7002"_s, u"7003"_s};
    QTest::newRow("card prefix") << true << u"会员卡号"_s << u"700"_s << QStringList{u"7001"_s, u"7002"_s, u"7003"_s};
    // A "%" is matched as a plain character, not as a wildcard, so no card is found.
    QTest::newRow("percent literal") << true << u"会员卡号"_s << u"%"_s << QStringList{};
    // An empty choice applies no filter, so all four cards come back.
    QTest::newRow("unknown choice lists all")
        << true << u""_s << u"x"_s << QStringList{u"6001"_s, u"7001"_s, u"7002"_s, u"7003"_s};
    QTest::newRow("member name") << false << u"会员姓名"_s << u"王"_s << QStringList{u"王芳"_s};
}

void MemberListsTest::quickSearch()
{
    QFETCH(bool, cards);
    QFETCH(QString, choice);
    QFETCH(QString, value);
    QFETCH(QStringList, found);
    test::TestEnv env;
    const struct {
        const char *id;
        const char *state;
        const char *name;
    } rows[] = {
        {"6001", "正使用", "王芳"}, {"7001", "已挂失", "张三"}, {"7002", "已退卡", "李四"}, {"7003", "已过期", "赵五"}};
    for (const auto &r : rows) {
        test::MemberCard m;
        m.cardId = QString::fromLatin1(r.id);
        m.state = QString::fromUtf8(r.state);
        m.name = QString::fromUtf8(r.name);
        test::addMemberCard(env.db(), m);
    }
    if (cards)
        QCOMPARE(column(env.db(), memberlists::cardSearch(choice, value), u"CardID"_s), found);
    else
        QCOMPARE(column(env.db(), memberlists::memberSearch(choice, value), u"CustomerName"_s), found);
}

void MemberListsTest::memberDeleteTakesEveryCard()
{
    test::TestEnv env;
    addCardWithHistory(env.db(), u"5001"_s, u"K1"_s);
    addCardWithHistory(env.db(), u"5002"_s, u"K1"_s);
    addCardWithHistory(env.db(), u"6001"_s, u"K2"_s);
    test::ScriptedPrompter p;
    // A single Yes is enough, because deleting a member asks one question. The test also checks
    // that this question defaults to No.
    p.answers = {true};
    QVERIFY(memberlists::deleteMember(env.ctx, p, u"K1"_s, u"张晓梅"_s).ok);
    QCOMPARE(p.entries.first().text, u"是否确定删除此会员的所有相关信息？<张晓梅>?"_s);
    QVERIFY(p.entries.first().defaultNo);
    QCOMPARE(rowsOf(env.db(), u"5001"_s), 0);
    QCOMPARE(rowsOf(env.db(), u"5002"_s), 0);
    // Card 6001 belongs to K2 and keeps all 8 rows. The one ConsumeDetail row left is its own, so
    // only K1's sales details were removed.
    QCOMPARE(rowsOf(env.db(), u"6001"_s), 8);
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM ConsumeDetail"_s).toInt(), 1);
    QCOMPARE(column(env.db(), {u"SELECT CustomerID FROM CustomerInfo"_s, {}}, u"CustomerID"_s), QStringList{u"K2"_s});
    QCOMPARE(scalar(env.db(), u"SELECT Description FROM OpLog WHERE PurviewID=4083 AND Result='成功'"_s).toString(),
             u"删除会员成功.姓名:[张晓梅]"_s);
}

void MemberListsTest::cardDeleteKeepsAMemberWithAnotherCard()
{
    test::TestEnv env;
    addCardWithHistory(env.db(), u"5001"_s, u"K1"_s);
    addCardWithHistory(env.db(), u"5002"_s, u"K1"_s);
    test::ScriptedPrompter p;
    // Supplies the Yes answers for the two deleteCard calls below.
    p.answers = {true, true};
    QVERIFY(memberlists::deleteCard(env.ctx, p, u"5002"_s).ok);
    QCOMPARE(p.entries.first().text, u"是否确定删除此卡的所有相关信息？<5002>?"_s);
    QCOMPARE(rowsOf(env.db(), u"5002"_s), 0);
    QCOMPARE(rowsOf(env.db(), u"5001"_s), 8);
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM CustomerInfo"_s).toInt(), 1);
    // Its last card takes the member with it.
    QVERIFY(memberlists::deleteCard(env.ctx, p, u"5001"_s).ok);
    // Deleting 5001, the member's last card, also removes CustomerInfo K1.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM CustomerInfo"_s).toInt(), 0);
    // The two card deletions each log one success under PurviewID 4082.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM OpLog WHERE PurviewID=4082 AND Result='成功'"_s).toInt(), 2);
}

void MemberListsTest::failedDeleteChangesNothing()
{
    test::TestEnv env;
    addCardWithHistory(env.db(), u"5001"_s, u"K1"_s);
    // Makes every DELETE on kzssp fail with the message "locked", partway through both deletions.
    test::failWrites(env.db(), u"kzssp"_s, u"DELETE"_s, u"locked"_s);
    test::ScriptedPrompter p;
    p.answers = {true, true};
    QVERIFY(!memberlists::deleteMember(env.ctx, p, u"K1"_s, u"张晓梅"_s).ok);
    QCOMPARE(p.lastText(), u"删除会员信息操作失败。"_s);
    QVERIFY(!memberlists::deleteCard(env.ctx, p, u"5001"_s).ok);
    QCOMPARE(p.lastText(), u"删除会员卡信息操作失败。"_s);
    // All 8 rows of card 5001 and the member remain, so each failed deletion was undone as a
    // whole.
    QCOMPARE(rowsOf(env.db(), u"5001"_s), 8);
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM CustomerInfo"_s).toInt(), 1);
    QSqlQuery log = exec(env.db(), u"SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID"_s);
    QStringList rows;
    while (log.next())
        rows << log.value(0).toString() + u' ' + log.value(1).toString() + u' ' + log.value(2).toString();
    // Only the two failure entries are logged, in call order, each naming the member or the card.
    QCOMPARE(rows, (QStringList{u"4083 失败 删除会员信息失败.姓名:[张晓梅]"_s,
                                u"4082 失败 删除会员卡信息失败.会员卡号:[5001]"_s}));
}

QTEST_GUILESS_MAIN(MemberListsTest)
#include "test_member_lists.moc"
