/*
 * Exercises CardLookup against a test database seeded with member cards. It covers look-ups by
 * card number, name, identity number and telephone, the read-card path, the colours and birthday
 * text put on the panel, the photo path, saving notes and choosing a member to modify. Each test
 * builds a fresh TestEnv, fills it with addShop or one fixture card, and hands its context to a
 * new CardLookup. A ScriptedPrompter stands in for message boxes, so every message, caption and
 * icon can be checked. Several tests make a successful look-up first, so that a later failure can
 * be seen clearing what it left on the panel.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "cards/card_lookup.h"
#include "core/database.h"

#include <QDir>
#include <QFile>

using namespace hy;
using namespace Qt::StringLiterals;

// Both enums travel through QTest data columns and QFETCH, which need them known to the meta-type
// system.
Q_DECLARE_METATYPE(hy::CardLookup::By)
Q_DECLARE_METATYPE(hy::TextColour)

namespace {

// Two members: one with a mobile, one with a landline only, and a second
// card of the first member.
void addShop(const QSqlDatabase &db)
{
    // The first card keeps every fixture default; the expected rows in searches_data show these as
    // card 80001 with a mobile and a birthday shown as 03-08.
    test::MemberCard a;
    test::addMemberCard(db, a);
    test::MemberCard b;
    b.cardId = u"80002"_s;
    b.typeName = u"银卡"_s;
    // The quote and the mixed script let the name search check that the typed text is matched as
    // data.
    b.name = u"O'Brien 李"_s;
    b.identityNo = u"110101198505051111"_s;
    b.telephone = u"010-66001122"_s;
    // With no mobile, the panel must fall back to the landline, which the second search row
    // checks.
    b.mobile = u""_s;
    b.state = u"已挂失"_s;
    // The expected panel shows this balance as 0.05 and the score of 199 below as 1.
    b.balance = 5;
    b.currentScore = 199;
    b.notes = u"老顾客"_s;
    test::addMemberCard(db, b);
}

QString notesOf(const QSqlDatabase &db, const QString &card)
{
    // Reads the stored notes straight from the BZ column through a bound parameter, so notes() can
    // check what saveNotes left in the database without going through CardLookup.
    return scalar(db, u"SELECT BZ FROM CardInfo WHERE CardID=:c"_s, {{u":c"_s, card}}).toString();
}

} // namespace

// Each slot with a _data partner runs once per row added there; the rows stay independent because
// every run builds its own environment.
class CardLookupTest : public QObject {
    Q_OBJECT
private slots:
    void searches_data();
    void searches();
    void notFoundClearsEverything_data();
    void notFoundClearsEverything();
    void readCardNotFound();
    void colours_data();
    void colours();
    void photo_data();
    void photo();
    void notes_data();
    void notes();
    void memberToModify();
};

// The shown column lists eleven panel fields in the order searches compares them, ending with
// notes; the first member has no notes, so its last entry is a null string.
void CardLookupTest::searches_data()
{
    QTest::addColumn<CardLookup::By>("by");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>(
        "shown"); // card, balance, type, name, id, state, points, birthday, phone, expiry, notes

    const QStringList first = {u"80001"_s,  u"1234.56"_s, u"金卡"_s,  u"张晓梅"_s,      u"330102199001011234"_s,
                               u"正使用"_s, u"987"_s,     u"03-08"_s, u"13812345678"_s, u"2027-12-31"_s,
                               QString()};
    const QStringList second = {u"80002"_s,  u"0.05"_s, u"银卡"_s,  u"O'Brien 李"_s,   u"110101198505051111"_s,
                                u"已挂失"_s, u"1"_s,    u"03-08"_s, u"010-66001122"_s, u"2027-12-31"_s,
                                u"老顾客"_s};
    QTest::newRow("card number") << CardLookup::By::CardNumber << u"80001"_s << first;
    QTest::newRow("card number, landline when no mobile") << CardLookup::By::CardNumber << u"80002"_s << second;
    // A name holding a quote must still find exactly the second member.
    QTest::newRow("name with a quote") << CardLookup::By::Name << u"O'Brien 李"_s << second;
    QTest::newRow("identity number") << CardLookup::By::IdentityNumber << u"330102199001011234"_s << first;
    // A telephone search by mobile shows the mobile; the next rows cover a match on a landline.
    QTest::newRow("mobile") << CardLookup::By::Telephone << u"13812345678"_s << first;
    QStringList typed = first;
    typed[8] = u"0571-88001122"_s; // the typed landline stays, not the mobile
    QTest::newRow("landline of a member with a mobile") << CardLookup::By::Telephone << u"0571-88001122"_s << typed;
}

// A successful look-up must not prompt at all and must fill all eleven fields exactly; for these
// fixture members the customer id is expected to equal the card number shown.
void CardLookupTest::searches()
{
    QFETCH(CardLookup::By, by);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    test::TestEnv env;
    addShop(env.db());
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);

    QVERIFY(lookup.lookup(by, text, prompter));
    QVERIFY(prompter.entries.isEmpty());
    const CardPanel &p = lookup.panel();
    QCOMPARE((QStringList{p.cardNo, p.balance, p.cardType, p.name, p.identityNo, p.state, p.points, p.birthday,
                          p.telephone, p.expiry, p.notes}),
             shown);
    QCOMPARE(lookup.customerId(), shown[0]);
}

// Each row pairs a search that finds nothing with the warning expected for that search field.
void CardLookupTest::notFoundClearsEverything_data()
{
    QTest::addColumn<CardLookup::By>("by");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("card number") << CardLookup::By::CardNumber << u"99999"_s << u"你输入的卡不正确."_s;
    // 8000 is a prefix of both stored card numbers, so finding nothing shows the whole number must
    // match.
    QTest::newRow("card number is not a prefix") << CardLookup::By::CardNumber << u"8000"_s << u"你输入的卡不正确."_s;
    QTest::newRow("name") << CardLookup::By::Name << u"王五"_s << u"你输入的姓名不正确."_s;
    // Text shaped like an SQL condition must be matched literally and so find nothing.
    QTest::newRow("identity number") << CardLookup::By::IdentityNumber << u"' OR '1'='1"_s
                                     << u"你输入的身份证号不正确."_s;
    QTest::newRow("telephone") << CardLookup::By::Telephone << u"110"_s << u"你输入的电话不正确."_s;
    // The second member's mobile is empty, yet an empty search must not pick that member up.
    QTest::newRow("empty telephone matches no member without a mobile")
        << CardLookup::By::Telephone << QString() << u"你输入的电话不正确."_s;
}

// The look-up of 80002 fills the panel first. The checks then show that one failed look-up gives a
// single warning with the sys caption. It also blanks all twelve fields including the photo,
// resets the state colour to black and clears the customer id.
void CardLookupTest::notFoundClearsEverything()
{
    QFETCH(CardLookup::By, by);
    QFETCH(QString, text);
    QFETCH(QString, message);
    test::TestEnv env;
    addShop(env.db());
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);
    QVERIFY(lookup.lookup(CardLookup::By::CardNumber, u"80002"_s, prompter));

    QVERIFY(!lookup.lookup(by, text, prompter));
    QCOMPARE(prompter.entries.size(), 1);
    QCOMPARE(prompter.entries[0].text, message);
    QCOMPARE(prompter.entries[0].caption, u"系统提示"_s);
    QCOMPARE(prompter.entries[0].icon, Icon::Warning);
    const CardPanel &p = lookup.panel();
    QCOMPARE((QStringList{p.cardNo, p.balance, p.cardType, p.name, p.identityNo, p.state, p.points, p.birthday,
                          p.telephone, p.expiry, p.notes, p.photoFile}),
             QStringList(12));
    QCOMPARE(p.stateColour, TextColour::Black);
    QVERIFY(lookup.customerId().isEmpty());
}

// The read-card path has its own message. The first read succeeds silently, so the only recorded
// message belongs to the miss, which also leaves no member name on the panel.
void CardLookupTest::readCardNotFound()
{
    test::TestEnv env;
    addShop(env.db());
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);
    QVERIFY(lookup.lookupReadCard(u"80001"_s, prompter));
    QVERIFY(!lookup.lookupReadCard(u"77"_s, prompter));
    QCOMPARE(prompter.texts(), QStringList{u"卡号不正确."_s});
    QCOMPARE(prompter.entries[0].icon, Icon::Warning);
    QVERIFY(lookup.panel().name.isEmpty());
}

// Most rows look up at 10:00 on 13 December 2026. kyxq is stored as the card's expiry and drives
// expiryColour; birthday is stored raw and shownBirthday is the month-day text expected on the
// panel.
void CardLookupTest::colours_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<CardLookup::By>("by");
    QTest::addColumn<QString>("kyxq");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("shownBirthday");
    QTest::addColumn<TextColour>("expiryColour");
    QTest::addColumn<TextColour>("stateColour");
    QTest::addColumn<TextColour>("birthdayColour");

    const QDateTime dec13(QDate(2026, 12, 13), QTime(10, 0));
    const auto card = CardLookup::By::CardNumber;
    const auto name = CardLookup::By::Name;
    const auto black = TextColour::Black;
    const auto red = TextColour::Red;
    const auto navy = TextColour::Navy;
    const QString use = u"正使用"_s;
    const QString later = u"2027-01-01 00:00:00"_s;

    // One second before now is already past, so the expiry turns red.
    QTest::newRow("expired yesterday") << dec13 << card << u"2026-12-12 23:59:59"_s << use << u"1990-06-01"_s
                                       << u"06-01"_s << red << black << black;
    // A date without a time counts as midnight, which is before 10:00 that day, so it is red.
    QTest::newRow("expiry stored as a date only, that day")
        << dec13 << card << u"2026-12-13"_s << use << u"1990-06-01"_s << u"06-01"_s << red << black << black;
    // An expiry equal to now is not yet expired: the comparison is strict.
    QTest::newRow("expires at this very second")
        << dec13 << card << u"2026-12-13 10:00:00"_s << use << u"1990-06-01"_s << u"06-01"_s << black << black << black;
    // A lost card shows a red state even when found by card number.
    QTest::newRow("lost card") << dec13 << card << later << u"已挂失"_s << u"1990-06-01"_s << u"06-01"_s << black << red
                               << black;
    // The same in-use state is navy only when found by name; found by card number, as in the other
    // rows, it stays black.
    QTest::newRow("card in use, found by name")
        << dec13 << name << later << use << u"1990-06-01"_s << u"06-01"_s << black << navy << black;
    QTest::newRow("returned card, found by name")
        << dec13 << name << later << u"已退卡"_s << u"1990-06-01"_s << u"06-01"_s << black << red << black;
    // Today through six days ahead is red; seven days ahead and any past day stay black.
    QTest::newRow("birthday today") << dec13 << card << later << use << u"1990-12-13"_s << u"12-13"_s << black << black
                                    << red;
    QTest::newRow("birthday in six days")
        << dec13 << card << later << use << u"1990-12-19"_s << u"12-19"_s << black << black << red;
    QTest::newRow("birthday in seven days")
        << dec13 << card << later << use << u"1990-12-20"_s << u"12-20"_s << black << black << black;
    QTest::newRow("birthday yesterday") << dec13 << card << later << use << u"1990-12-12"_s << u"12-12"_s << black
                                        << black << black;
    // 28 December to 1 January is four days, yet black, so the birthday window does not reach
    // across the year end.
    QTest::newRow("1 January looked up on 28 December")
        << QDateTime(QDate(2026, 12, 28), QTime(9, 0)) << card << later << use << u"1990-01-01"_s << u"01-01"_s << black
        << black << black;
    // Only the month and day of a stored date-time are shown and compared; 15 December is two days
    // ahead, so red.
    QTest::newRow("birthday stored with a time")
        << dec13 << card << later << use << u"1990-12-15 00:00:00"_s << u"12-15"_s << black << black << red;
    // Text that is not a valid date, and this row's 30 February below, shows no birthday and no
    // colour.
    QTest::newRow("birthday not a date") << dec13 << card << later << use << u"生日不详"_s << QString() << black
                                         << black << black;
    QTest::newRow("impossible date") << dec13 << card << later << use << u"1990-02-30"_s << QString() << black << black
                                     << black;
    // Empty values leave every colour black.
    QTest::newRow("empty birthday and expiry")
        << dec13 << card << QString() << use << QString() << QString() << black << black << black;
}

// One fixture card gets the row's expiry, state and birthday. It is looked up by name or by card
// number as the row asks, because the state colour depends on which.
void CardLookupTest::colours()
{
    QFETCH(QDateTime, now);
    QFETCH(CardLookup::By, by);
    QFETCH(QString, kyxq);
    QFETCH(QString, state);
    QFETCH(QString, birthday);
    QFETCH(QString, shownBirthday);
    QFETCH(TextColour, expiryColour);
    QFETCH(TextColour, stateColour);
    QFETCH(TextColour, birthdayColour);
    // The environment's clock is pinned to the row's moment, so the expiry and birthday checks do
    // not depend on the real date.
    test::TestEnv env(now);
    test::MemberCard c;
    c.kyxq = kyxq;
    c.state = state;
    c.birthday = birthday;
    test::addMemberCard(env.db(), c);
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);

    QVERIFY(lookup.lookup(by, by == CardLookup::By::Name ? c.name : c.cardId, prompter));
    const CardPanel &p = lookup.panel();
    QCOMPARE(p.birthday, shownBirthday);
    QCOMPARE(p.expiryColour, expiryColour);
    QCOMPARE(p.stateColour, stateColour);
    QCOMPARE(p.birthdayColour, birthdayColour);
}

// sm2 holds the picture reference as stored, with a backslash. Only a reference to a file that
// exists yields a photo.
void CardLookupTest::photo_data()
{
    QTest::addColumn<QString>("sm2");
    QTest::addColumn<bool>("shown");
    QTest::newRow("picture of the member") << u"pic\\20260101120000.bmp"_s << true;
    QTest::newRow("no picture") << u"1"_s << false;
    QTest::newRow("file gone") << u"pic\\19990101000000.bmp"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void CardLookupTest::photo()
{
    QFETCH(QString, sm2);
    QFETCH(bool, shown);
    test::TestEnv env;
    // A real file is needed, because the third row's reference to a missing file must give no
    // photo.
    QDir().mkpath(env.ctx.path(u"pic"_s));
    QFile f(env.ctx.path(u"pic/20260101120000.bmp"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM");
    f.close();
    test::MemberCard c;
    c.sm2 = sm2;
    test::addMemberCard(env.db(), c);
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);
    QVERIFY(lookup.lookup(CardLookup::By::CardNumber, c.cardId, prompter));
    // The expected path is built from the context with a forward slash, so the stored backslash
    // reference must be resolved against the data folder.
    QCOMPARE(lookup.panel().photoFile, shown ? env.ctx.path(u"pic/20260101120000.bmp"_s) : QString());

    // A failed look-up takes the last member's picture away too.
    lookup.lookup(CardLookup::By::CardNumber, u"none"_s, prompter);
    QVERIFY(lookup.panel().photoFile.isEmpty());
}

// The limit counts a Chinese character as two against 500. 250 of them pass and 251 fail; 500
// letters pass; 499 letters plus one Chinese character, 501 in all, fail. focus names the field
// the caller should return to.
void CardLookupTest::notes_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("250 Chinese characters") << u"80001"_s << QString(250, QChar(0x4E2D)) << QString() << QString();
    QTest::newRow("251 Chinese characters")
        << u"80001"_s << QString(251, QChar(0x4E2D)) << u"备注信息不能超过500个汉字。"_s << CardLookup::fieldNotes();
    QTest::newRow("500 letters") << u"80001"_s << QString(500, u'a') << QString() << QString();
    QTest::newRow("499 letters and a Chinese character")
        << u"80001"_s << QString(499, u'a') + QChar(0x4E2D) << u"备注信息不能超过500个汉字。"_s
        << CardLookup::fieldNotes();
    // Quotes and a comment marker must be stored exactly as typed.
    QTest::newRow("quotes are text") << u"80001"_s << u"it's \"ok\"; --"_s << QString() << QString();
    QTest::newRow("no card number") << QString() << u"备注"_s << u"会员卡号不能为空."_s << CardLookup::fieldCardNo();
}

// The fixture card starts with old notes. A refused save must leave them in place, and an accepted
// one must store the new text unchanged. A missing card number gives a warning, while an over-long
// note gives only information.
void CardLookupTest::notes()
{
    QFETCH(QString, cardNo);
    QFETCH(QString, notes);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::TestEnv env;
    test::MemberCard c;
    c.notes = u"旧备注"_s;
    test::addMemberCard(env.db(), c);
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);

    const Outcome done = lookup.saveNotes(cardNo, notes, prompter);
    QCOMPARE(done.ok, message.isEmpty());
    QCOMPARE(done.focus, focus);
    QCOMPARE(prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(prompter.entries[0].icon, focus == CardLookup::fieldCardNo() ? Icon::Warning : Icon::Information);
    QCOMPARE(notesOf(env.db(), u"80001"_s), message.isEmpty() ? notes : u"旧备注"_s);
}

// Three steps on one CardLookup. Before any look-up it asks for a card number and keeps the field.
// After looking up 80001, typing 80009, which is neither that card nor in the database, warns and
// asks the caller to clear the field. Typing the looked-up number returns the stored customer id
// M1 without a message.
void CardLookupTest::memberToModify()
{
    test::TestEnv env;
    test::MemberCard c;
    c.customerId = u"M1"_s;
    test::addMemberCard(env.db(), c);
    test::ScriptedPrompter prompter;
    CardLookup lookup(env.ctx);

    CardLookup::MemberChoice choice = lookup.memberToModify(u"80001"_s, prompter);
    QVERIFY(!choice.ok);
    QVERIFY(!choice.clearCardNo);
    QCOMPARE(prompter.texts(), QStringList{u"请输入卡号。"_s});
    QCOMPARE(prompter.entries[0].icon, Icon::Information);

    // clear() empties the recorded messages, so each step is checked on its own.
    prompter.clear();
    QVERIFY(lookup.lookup(CardLookup::By::CardNumber, u"80001"_s, prompter));
    choice = lookup.memberToModify(u"80009"_s, prompter);
    QVERIFY(!choice.ok);
    QVERIFY(choice.clearCardNo);
    QCOMPARE(prompter.texts(), QStringList{u"你输入的卡号不正确."_s});
    QCOMPARE(prompter.entries[0].icon, Icon::Warning);

    prompter.clear();
    choice = lookup.memberToModify(u"80001"_s, prompter);
    QVERIFY(choice.ok);
    QCOMPARE(choice.customerId, u"M1"_s);
    QVERIFY(prompter.entries.isEmpty());
}

QTEST_GUILESS_MAIN(CardLookupTest)
#include "test_card_lookup.moc"
