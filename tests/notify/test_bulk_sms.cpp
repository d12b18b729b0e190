/*
 * Tests the data behind bulk SMS: the candidate table smsset1, the recipient table smsset, the
 * searches over them, moving cards between them, and sending to every recipient. addMembers seeds
 * three cards and refills the candidates, and every slot starts from it. candidates and recipients
 * build a QueryTableModel as a screen would and return card ids in model order. The sending slot
 * points the configured gateway at a loopback HTTP server and checks the request targets it
 * receives.
 */
#include "core/config.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/member_cards.h"
#include "fixtures/test_env.h"

#include "core/query_table_model.h"
#include "notify/bulk_sms.h"
#include "notify/sms_recipients.h"

#include <QFile>
#include <QSqlRecord>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Three members: two gold cards and one silver, filled into the candidates.
void addMembers(const QSqlDatabase &db)
{
    // Balance 12345 shows as 123.45 and score 98765 as 987. b and c copy a, so all three share a's
    // other fields; only c has its type changed.
    test::MemberCard a;
    a.cardId = u"80001"_s;
    a.name = u"张三"_s;
    a.mobile = u"13800000001"_s;
    a.balance = 12345;
    a.currentScore = 98765;
    test::MemberCard b = a;
    b.cardId = u"80002"_s;
    b.name = u"李四"_s;
    b.mobile = u"13900000002"_s;
    b.balance = 50;
    test::MemberCard c = a;
    // The underscore and percent in the card id and the quote in the name check that LIKE
    // wildcards and quotes are matched literally. An empty mobile checks that the number list
    // leaves this member out.
    c.cardId = u"8_%03"_s;
    c.name = u"王五'"_s;
    c.mobile = QString();
    c.typeName = u"银卡"_s;
    for (const auto &m : {a, b, c})
        test::addMemberCard(db, m);
    // The refill must run after the cards exist, since the candidates are filled from them.
    refillSmsRecipients(db);
}

QStringList column(QueryTableModel &m, const QString &field)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.value(r, field).toString();
    return out;
}

// searched is passed straight to candidateQuery; the default filter sets no conditions.
QStringList candidates(const QSqlDatabase &db, const bulksms::Filter &f = {}, bool searched = true)
{
    QueryTableModel m;
    m.setColumns(bulksms::candidateColumns());
    m.setQuery(db, bulksms::candidateQuery(f, searched));
    m.select();
    return column(m, u"CardID"_s);
}

QStringList recipients(const QSqlDatabase &db)
{
    QueryTableModel m;
    m.setColumns(bulksms::recipientColumns());
    m.setQuery(db, bulksms::recipientQuery());
    m.select();
    return column(m, u"cardid"_s);
}

} // namespace

class BulkSmsTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void candidateColumnsShowBalanceAndPoints();
    void movesKeepTheValues();
    void moveAllMatchingMovesExactlyThose();
    void sendGoesToEveryRecipient();
};

void BulkSmsTest::search_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("found");

    // The all-types choice and an empty type both mean no type filter. Matches come in the order
    // 8_%03, 80002, 80001.
    QTest::newRow("everything") << QString() << QString() << QString() << u"所有类型"_s
                                << QStringList{u"8_%03"_s, u"80002"_s, u"80001"_s};
    QTest::newRow("card prefix") << u"8000"_s << QString() << QString() << QString()
                                 << QStringList{u"80002"_s, u"80001"_s};
    // "_" and "%" typed are themselves, not wildcards.
    QTest::newRow("wildcards typed") << u"8_%"_s << QString() << QString() << QString() << QStringList{u"8_%03"_s};
    QTest::newRow("quote in name") << QString() << u"王五'"_s << QString() << QString() << QStringList{u"8_%03"_s};
    QTest::newRow("mobile prefix") << QString() << QString() << u"139"_s << QString() << QStringList{u"80002"_s};
    QTest::newRow("type") << QString() << QString() << QString() << u"金卡"_s << QStringList{u"80002"_s, u"80001"_s};
    // Conditions combine: 张三 holds a gold card, so asking for silver finds nothing.
    QTest::newRow("name and type") << QString() << u"张"_s << QString() << u"银卡"_s << QStringList();
}

void BulkSmsTest::search()
{
    QFETCH(QString, card);
    QFETCH(QString, name);
    QFETCH(QString, mobile);
    QFETCH(QString, type);
    QFETCH(QStringList, found);
    test::TestEnv env;
    addMembers(env.db());
    QCOMPARE(candidates(env.db(), {card, name, mobile, type}), found);
}

void BulkSmsTest::candidateColumnsShowBalanceAndPoints()
{
    test::TestEnv env;
    addMembers(env.db());
    // The choice list starts with the all-types entry, followed by the card types.
    QCOMPARE(bulksms::cardTypeChoices(env.db()), (QStringList{u"所有类型"_s, u"金卡"_s, u"银卡"_s}));
    QueryTableModel m;
    m.setColumns(bulksms::candidateColumns());
    m.setQuery(env.db(), bulksms::candidateQuery({}, false));
    m.select();
    // Newest row first when nothing was searched.
    QCOMPARE(column(m, u"CardID"_s), (QStringList{u"8_%03"_s, u"80002"_s, u"80001"_s}));
    QStringList titles;
    for (int c = 0; c < m.columnCount(); ++c)
        titles << m.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{u"姓名"_s, u"会员卡号"_s, u"手机"_s, u"卡类型"_s, u"性别"_s, u"卡状态"_s, u"余额"_s,
                                  u"积分"_s}));
    // 123.45 keeps its cents; points are shown divided and truncated.
    QCOMPARE(m.index(2, 6).data().toString(), u"123.45"_s);
    QCOMPARE(m.index(1, 6).data().toString(), u"0.50"_s);
    QCOMPARE(m.index(2, 7).data().toString(), u"987"_s);
    QCOMPARE(m.footerText(0), u"汇总"_s);
}

void BulkSmsTest::movesKeepTheValues()
{
    test::TestEnv env;
    addMembers(env.db());
    const auto row = [&](const QString &sql) {
        QSqlQuery q = exec(env.db(), sql);
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(u"|"_s);
        }
        return out;
    };
    const QString candidateRow =
        u"SELECT CardID,cardxm,mob,Balance,CardState,cardlx,KJE,CurrentScore,cardxb FROM smsset1 WHERE CardID='80001'"_s;
    // The candidate row is copied before the move so the round trip can be compared field by
    // field.
    const QStringList before = row(candidateRow);

    bulksms::addRecipient(env.db(), u"80001"_s);
    QCOMPARE(recipients(env.db()), QStringList{u"80001"_s});
    QCOMPARE(candidates(env.db()), (QStringList{u"8_%03"_s, u"80002"_s}));
    // The recipient row carries the card type in FDH and the balance as 123.45.
    QCOMPARE(row(u"SELECT cardid,cardxm,mob,Balance,CardState,FDH FROM smsset"_s),
             QStringList{u"80001|张三|13800000001|123.45|正使用|金卡"_s});

    bulksms::removeRecipient(env.db(), u"80001"_s);
    QVERIFY(recipients(env.db()).isEmpty());
    // Moving the card back restores every candidate field to its value before the move.
    QCOMPARE(row(candidateRow), before);

    // An unknown card moves nothing.
    bulksms::addRecipient(env.db(), u"99999"_s);
    QVERIFY(recipients(env.db()).isEmpty());
    QCOMPARE(candidates(env.db()).size(), 3);
}

void BulkSmsTest::moveAllMatchingMovesExactlyThose()
{
    test::TestEnv env;
    addMembers(env.db());
    // The count returned is the number of rows moved, here the two gold cards.
    QCOMPARE(bulksms::addMatchingRecipients(env.db(), {QString(), QString(), QString(), u"金卡"_s}), 2);
    QCOMPARE(recipients(env.db()), (QStringList{u"80002"_s, u"80001"_s}));
    QCOMPARE(candidates(env.db()), QStringList{u"8_%03"_s});
    QCOMPARE(bulksms::removeAllRecipients(env.db()), 2);
    QVERIFY(recipients(env.db()).isEmpty());
    QCOMPARE(candidates(env.db()).size(), 3);

    // Only the end state is checked: after clearRecipients the recipient list is empty.
    bulksms::addMatchingRecipients(env.db(), {});
    bulksms::clearRecipients(env.db());
    QVERIFY(recipients(env.db()).isEmpty());
}

void BulkSmsTest::sendGoesToEveryRecipient()
{
    test::TestEnv env;
    addMembers(env.db());
    test::LoopbackHttpServer server;
    QFile ini(env.ctx.configPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The gateway address is written as the 短信网关 key in the 配置 section, then reloaded into the
    // context.
    ini.write((u"[配置]\n短信网关="_s + server.baseAddress() + u"\n"_s).toUtf8());
    ini.close();
    env.ctx.setConfig(Config::load(env.ctx.configPath()));
    // The account is read fresh from smsuser, not from the context.
    exec(env.db(), u"UPDATE smsuser SET smsid='shop', smsname='p&w'"_s);
    env.ctx.smsAccount = u"stale"_s;

    // No recipients: still one request, with an empty number list.
    QVERIFY(sendBulkSms(env.ctx, u"hi"_s).answered());
    QCOMPARE(server.requests.last().target,
             QByteArray("/smsComputer/smsComputersend.asp?zh=shop&mm=p%26w&hm=&nr=hi&dxlbid=39"));

    // Two with numbers and one without: descending card order, one comma.
    bulksms::addMatchingRecipients(env.db(), {});
    // 8_%03 has no mobile, so the list holds two numbers separated by one comma, with no empty
    // entry.
    QCOMPARE(bulksms::recipientMobiles(env.db()), u"13900000002,13800000001"_s);
    QVERIFY(sendBulkSms(env.ctx, u"店庆"_s).answered());
    QCOMPARE(server.requests.size(), 2);
    // The message text is percent-encoded as bytes; the test pins those exact bytes.
    QCOMPARE(server.requests.last().target,
             QByteArray("/smsComputer/smsComputersend.asp?zh=shop&mm=p%26w&hm=13900000002,13800000001"
                        "&nr=%B5%EA%C7%EC&dxlbid=39"));
    // Sending leaves all three recipients in place.
    QCOMPARE(recipients(env.db()).size(), 3);
}

QTEST_MAIN(BulkSmsTest)
#include "test_bulk_sms.moc"
