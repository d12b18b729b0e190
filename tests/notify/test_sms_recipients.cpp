/*
 * Checks that refilling the recipient table smsset1 drops its old rows and writes one row per card
 * whose member exists. Each row combines the card's type name, state and amounts with the member's
 * name, sex and mobile. The member owns two cards here, so both rows carry the same member fields.
 * The card with no member row is left out, and a second refill must not duplicate anything.
 */
#include "fixtures/member_cards.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "notify/sms_recipients.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

class SmsRecipientsTest : public QObject {
    Q_OBJECT
private slots:
    void oneRowPerCard();
};

void SmsRecipientsTest::oneRowPerCard()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, u"INSERT INTO smsset1(CardID,cardxm) VALUES('old','旧名单')"_s);
    test::MemberCard a;
    test::addMemberCard(db, a);
    test::MemberCard b = a; // second card of the same member
    b.cardId = u"80002"_s;
    b.customerId = a.cardId;
    b.typeName = u"银卡"_s;
    b.state = u"已挂失"_s;
    test::addMemberCard(db, b);
    // A card whose member is missing has nobody to write to.
    exec(db, u"INSERT INTO CardInfo(CardID,CardType,CustomerID) VALUES('orphan',1,'nobody')"_s);

    // Refilling twice checks that a repeat run replaces the rows rather than adding to them.
    refillSmsRecipients(db);
    refillSmsRecipients(db);

    QSqlQuery q = exec(db, u"SELECT CardID,cardlx,CardState,Balance,KJE,CurrentScore,cardxm,cardxb,mob"
                           u" FROM smsset1 ORDER BY CardID"_s);
    QStringList rows;
    while (q.next()) {
        QStringList r;
        // Nine columns, in the order the SELECT names them, joined with '|' so each row compares
        // as one string.
        for (int i = 0; i < 9; ++i)
            r << q.value(i).toString();
        rows << r.join(u'|');
    }
    QCOMPARE(rows, (QStringList{u"80001|金卡|正使用|123456|20|98765|张晓梅|女|13812345678"_s,
                                u"80002|银卡|已挂失|123456|20|98765|张晓梅|女|13812345678"_s}));
}

QTEST_GUILESS_MAIN(SmsRecipientsTest)
#include "test_sms_recipients.moc"
