/*
 * Tests how a member card is checked, both by a typed password and by a card read from a simulated
 * reader. The stored password lives in CardInfo.CardPwd, which setPassword and storedPassword
 * write and read directly. Each test builds a fresh TestEnv, adds one member card, and records the
 * prompts on a ScriptedPrompter. A passing check must show no message, while a failing one shows
 * exactly one information box with the "系统提示" caption.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/card_reader_session.h"
#include "cards/card_verification.h"
#include "core/password_hash.h"

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// A null QVariant must carry the QString type for the column to be set to NULL, which is why
// passwordCheck converts an invalid value before calling this.
void setPassword(const QSqlDatabase &db, const QString &card, const QVariant &stored)
{
    exec(db, u"UPDATE CardInfo SET CardPwd=:p WHERE CardID=:c"_s, {{u":p"_s, stored}, {u":c"_s, card}});
}

QVariant storedPassword(const QSqlDatabase &db, const QString &card)
{
    return scalar(db, u"SELECT CardPwd FROM CardInfo WHERE CardID=:c"_s, {{u":c"_s, card}});
}

// An SLE4442 card with the factory code holding `number`.
QByteArray icCard(const QByteArray &number)
{
    // The key given to the blank image is the same string that readCardTestsTheState later gives
    // the reader as cardKey, so the simulated read can get in.
    QByteArray card = cardimage::blankSle4442(QByteArray::fromHex("FFFFFF"), 3);
    // Writes the length of the number plus 2 as a single byte. For "80001" the number has 5
    // characters, so the byte is 7.
    cardimage::setSle4442Memory(card, 33, QByteArray::fromHex(QByteArray::number(number.size() + 2)));
    cardimage::setSle4442Memory(card, 35, number + "F:");
    return card;
}

} // namespace

class CardVerificationTest : public QObject {
    Q_OBJECT
private slots:
    void passwordCheck_data();
    void passwordCheck();
    void plainStoredPasswordIsHashedAfterItsFirstMatch();
    void readCardTestsTheState_data();
    void readCardTestsTheState();
};

void CardVerificationTest::passwordCheck_data()
{
    QTest::addColumn<QVariant>("stored"); // null: NULL; "#x": the hash of x; else plain text
    QTest::addColumn<QString>("cardNumber");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString card = cardverify::fieldCardNumber();
    const QString pwd = cardverify::fieldPassword();
    // The field name in the last column is where focus is expected to go; an empty field with no
    // message means the check passed. A blank-only number counts as no number at all.
    QTest::newRow("no number") << QVariant(u"#123"_s) << u"  "_s << u"123"_s << u"请先刷卡。"_s << card;
    QTest::newRow("unknown card") << QVariant(u"#123"_s) << u"80002"_s << u"123"_s << u"卡号不正确"_s << card;
    QTest::newRow("wrong password") << QVariant(u"#123"_s) << u"80001"_s << u"124"_s << u"密码不正确"_s << pwd;
    QTest::newRow("hash matches") << QVariant(u"#123"_s) << u"80001"_s << u"123"_s << QString() << QString();
    QTest::newRow("number with blanks") << QVariant(u"#123"_s) << u" 80001 "_s << u"123"_s << QString() << QString();
    // "#" alone stores the hash of the empty password.
    QTest::newRow("empty matches empty") << QVariant(u"#"_s) << u"80001"_s << QString() << QString() << QString();
    QTest::newRow("empty does not match a password")
        << QVariant(u"#123"_s) << u"80001"_s << QString() << u"密码不正确"_s << pwd;
    // An invalid QVariant leaves CardPwd as NULL, and an empty typed password is then accepted.
    QTest::newRow("never set matches empty") << QVariant() << u"80001"_s << QString() << QString() << QString();
    QTest::newRow("plain text stored") << QVariant(u"888"_s) << u"80001"_s << u"888"_s << QString() << QString();
    QTest::newRow("plain text, wrong") << QVariant(u"888"_s) << u"80001"_s << u"88"_s << u"密码不正确"_s << pwd;
    // Typing the stored hash itself is not the password.
    QTest::newRow("the hash is not the password")
        << QVariant(u"#123"_s) << u"80001"_s << u"=hash"_s << u"密码不正确"_s << pwd;
}

void CardVerificationTest::passwordCheck()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, cardNumber);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    test::TestEnv env;
    // A lost card passes when its number is typed: the state is tested only after "读卡".
    test::MemberCard c;
    c.state = u"已挂失"_s;
    test::addMemberCard(env.db(), c);
    QVariant value = stored;
    // Turns the "#x" notation into a real hash of x, so "#123" stores password::hash("123"). Plain
    // text and NULL pass through unchanged.
    if (stored.isValid() && stored.toString().startsWith(QLatin1Char('#')))
        value = password::hash(stored.toString().mid(1));
    setPassword(env.db(), c.cardId, value.isValid() ? value : QVariant(QMetaType(QMetaType::QString)));
    // The "=hash" marker is replaced by the stored hash string itself, which must be rejected like
    // any other wrong password.
    if (password == u"=hash"_s)
        password = value.toString();

    test::ScriptedPrompter p;
    const Outcome out = checkCardPassword(env.ctx, p, CardCheckInput{cardNumber, password});
    // The check should pass exactly when the row expects no message.
    QCOMPARE(out.ok, message.isEmpty());
    QCOMPARE(out.focus, focus);
    if (message.isEmpty()) {
        QVERIFY(p.entries.isEmpty());
    } else {
        QCOMPARE(p.texts(), QStringList{message});
        QCOMPARE(p.entries.first().caption, u"系统提示"_s);
        QCOMPARE(p.entries.first().icon, Icon::Information);
    }
}

void CardVerificationTest::plainStoredPasswordIsHashedAfterItsFirstMatch()
{
    test::TestEnv env;
    test::MemberCard c;
    test::addMemberCard(env.db(), c);
    setPassword(env.db(), c.cardId, u"888"_s);
    test::ScriptedPrompter p;

    // A wrong try must leave the plain-text value untouched; only a match rewrites it.
    QVERIFY(!checkCardPassword(env.ctx, p, {c.cardId, u"8888"_s}).ok);
    QCOMPARE(storedPassword(env.db(), c.cardId).toString(), u"888"_s);

    // After the first match the column holds a hash that still verifies "888". Typing that hash
    // string in place of the password then fails.
    QVERIFY(checkCardPassword(env.ctx, p, {c.cardId, u"888"_s}).ok);
    const QString now = storedPassword(env.db(), c.cardId).toString();
    QVERIFY(password::isHash(now));
    QVERIFY(password::verify(u"888"_s, now));
    QVERIFY(checkCardPassword(env.ctx, p, {c.cardId, u"888"_s}).ok);
    QVERIFY(!checkCardPassword(env.ctx, p, {c.cardId, now}).ok);

    // A card never given a password (NULL) is stored with the hash of the empty one.
    test::MemberCard d;
    d.cardId = u"80009"_s;
    test::addMemberCard(env.db(), d);
    QVERIFY(storedPassword(env.db(), d.cardId).isNull());
    // Checking the empty password against a NULL column also writes the hash of the empty password
    // back to the column.
    QVERIFY(checkCardPassword(env.ctx, p, {d.cardId, QString()}).ok);
    QVERIFY(password::verify(QString(), storedPassword(env.db(), d.cardId).toString()));
    QVERIFY(password::isHash(storedPassword(env.db(), d.cardId).toString()));
}

void CardVerificationTest::readCardTestsTheState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("cardOnReader");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("focus");

    // Only the "正使用" state passes, with focus moving to the password field. The lost and returned
    // states show the unusable-card message and leave focus empty.
    QTest::newRow("card in use") << u"正使用"_s << true << QString() << QStringList() << u"80001"_s
                                 << cardverify::fieldPassword();
    QTest::newRow("lost card") << u"已挂失"_s << true << QString() << QStringList{u"此卡不可用，请验证其它卡"_s}
                               << u"80001"_s << QString();
    // The typed "x" is expected to be overwritten with "80001" read from the card, even though the
    // card is then refused.
    QTest::newRow("returned card") << u"已退卡"_s << true << u"x"_s << QStringList{u"此卡不可用，请验证其它卡"_s}
                                   << u"80001"_s << QString();
    // No card in the reader: the read stops with its message and the field keeps what was typed.
    QTest::newRow("no card") << u"正使用"_s << false << u"80001"_s << QStringList{u"卡类型设置不正确。"_s} << u"80001"_s
                             << QString();
}

void CardVerificationTest::readCardTestsTheState()
{
    QFETCH(QString, state);
    QFETCH(bool, cardOnReader);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, number);
    QFETCH(QString, focus);

    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_s;
    test::MemberCard c;
    c.state = state;
    test::addMemberCard(env.db(), c);
    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    sim.reader.cardKey = u"FFFFFF"_s;
    // The reader is opened before the card image is placed, and the card is placed only for rows
    // that have cardOnReader set.
    openCardReader(env.ctx.cardKind, sim.reader);
    if (cardOnReader)
        cardimage::placeSle4442(sim.folder(), icCard("80001"));

    test::ScriptedPrompter p;
    QString field = typed;
    const Outcome out = readCardForVerification(env.ctx, p, field);
    QCOMPARE(p.texts(), messages);
    // When no card is on the reader, the field must still hold what was typed.
    QCOMPARE(field, cardOnReader ? number : typed);
    QCOMPARE(out.ok, !focus.isEmpty());
    QCOMPARE(out.focus, focus);
}

QTEST_MAIN(CardVerificationTest)
#include "test_card_verification.moc"
