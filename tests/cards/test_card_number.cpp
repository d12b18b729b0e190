/*
 * Tests the card-number routines against a simulated reader that keeps contact SLE4442 and
 * contactless Mifare card images in a folder and journals every driver call. Helpers build card
 * images by hand with a chosen security code, attempt count or key. OpenReader opens the reader
 * for one card kind with factory keys. The tests check the exact bytes writeCardNumber lays out,
 * and what each read form says, returns and does to the error counter. They also cover refusals,
 * interrupted writes, kinds that need no reader, opening and closing, and the order of driver
 * calls; messages go to a ScriptedPrompter for comparison.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"

#include "cards/card_number.h"
#include "cards/card_reader_session.h"
#include "cards/card_texts.h"
#include "core/text_format.h"

#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Card kinds that use the reader; the kinds in typedCardKindsNeedNoReader make no reader calls at
// all.
const QString ic = u"IC4442"_s;
const QString m1 = u"M1卡"_s;
// Captions expected on prompts: sys for most card checks, tip for device and contactless messages.
const QString sys = u"系统提示"_s;
const QString tip = u"提示"_s;

// An SLE4442 card holding `number` as the till lays it out, written by hand.
QByteArray icCard(const QByteArray &number, const QByteArray &code = QByteArray::fromHex("FFFFFF"), int attempts = 3)
{
    QByteArray card = cardimage::blankSle4442(code, attempts);
    // Two more bytes count the F: terminator written after the number.
    const int length = int(number.size()) + 2;
    // The decimal length is written as if it were hex digits, so a seven-character number gives 9,
    // stored as byte 0x09, and ten characters give 12, stored as 0x12.
    cardimage::setSle4442Memory(card, 33, QByteArray::fromHex(QByteArray::number(length)));
    // The number starts at address 35, leaving address 34 untouched.
    cardimage::setSle4442Memory(card, 35, number + "F:");
    return card;
}

// Builds a blank Mifare image protected by keyA and puts block36 verbatim into block 36, where the
// number lives; "0500777" is the two-digit length 05 followed by 00777.
QByteArray m1Card(const QByteArray &block36, const QByteArray &keyA = QByteArray::fromHex("FFFFFFFFFFFF"))
{
    QByteArray card = cardimage::blankMifare(keyA);
    cardimage::setMifareBlock(card, 36, block36);
    return card;
}

// A simulated reader opened for `kind` with the factory keys.
struct OpenReader : test::SimulatedCardReader {
    // With present false the reader is unplugged first, so the open itself fails.
    explicit OpenReader(const QString &kind, bool present = true)
    {
        if (!present)
            unplug();
        // The IC kind takes a three-byte code and the Mifare kind a six-byte key, matching the
        // defaults icCard and m1Card use.
        reader.cardKey = kind == ic ? u"FFFFFF"_s : u"FFFFFFFFFFFF"_s;
        openCardReader(kind, reader);
        // Drops the open calls, so a test's journal holds only the calls of its own operation.
        clearJournals();
    }
};

// Nothing stands for no reader and Reader for a reader without a card; the other places put an
// SLE4442 image on it.
enum class Place { Nothing, Reader, GoodCard, WrongCodeCard, DamagedCard, LockedCard };

// Puts the card for place on the reader, holding number, 0001234 by default. WrongCodeCard has a
// code other than the reader's key with 3 attempts. DamagedCard pairs that code with an attempt
// count of 9, which the plain read treats as a damaged card. LockedCard keeps the right code with
// no attempts left.
void setUp(OpenReader &sim, Place place, const QByteArray &number = "0001234")
{
    const QByteArray other = QByteArray::fromHex("123456");
    switch (place) {
    case Place::GoodCard:
        cardimage::placeSle4442(sim.folder(), icCard(number));
        break;
    case Place::WrongCodeCard:
        cardimage::placeSle4442(sim.folder(), icCard(number, other));
        break;
    case Place::DamagedCard:
        cardimage::placeSle4442(sim.folder(), icCard(number, other, 9));
        break;
    case Place::LockedCard:
        cardimage::placeSle4442(sim.folder(), icCard(number, QByteArray::fromHex("FFFFFF"), 0));
        break;
    case Place::Nothing:
    case Place::Reader:
        break;
    }
}

} // namespace

// Place travels through a QTest column; Form, Attempt and Write are cast to int instead.
Q_DECLARE_METATYPE(Place)

class CardNumberTest : public QObject {
    Q_OBJECT
private slots:
    void sle4442Layout_data();
    void sle4442Layout();
    void mifareLayout_data();
    void mifareLayout();
    void mifareBlockWithoutNumber_data();
    void mifareBlockWithoutNumber();
    void contactReadForms_data();
    void contactReadForms();
    void contactlessAttempt_data();
    void contactlessAttempt();
    void writeRefusals_data();
    void writeRefusals();
    void failedWritesFail_data();
    void failedWritesFail();
    void typedCardKindsNeedNoReader_data();
    void typedCardKindsNeedNoReader();
    void openAndClose_data();
    void openAndClose();
    void cardOperationCallOrder();
};

// Each row gives the typed number, the length byte expected at address 33, the bytes expected from
// address 35 and what a read returns. The length is bytes plus two, written in decimal digits read
// as hex.
void CardNumberTest::sle4442Layout_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("lengthByte");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("10 characters") << u"1234567890"_s << QByteArray("\x12") << QByteArray("1234567890F:")
                                   << u"1234567890"_s;
    QTest::newRow("11 characters, the longest read back")
        << u"12345678901"_s << QByteArray("\x13") << QByteArray("12345678901F:") << u"12345678901"_s;
    // Twelve characters plus F: need 14 bytes, but reads take 13 from address 35 (see
    // cardOperationCallOrder), so the terminator is not reached and nothing is read back.
    QTest::newRow("12 characters are written but read back empty")
        << u"123456789012"_s << QByteArray("\x14") << QByteArray("123456789012F:") << QString();
    // Blanks around the number are dropped before writing: 0088 is 4 bytes, plus 2 gives 6.
    QTest::newRow("blanks trimmed") << u"  0088 "_s << QByteArray("\x06") << QByteArray("0088F:") << u"0088"_s;
    // Each Chinese character takes two GBK bytes, so 2+2+1 bytes plus 2 gives 7.
    QTest::newRow("lengths count GBK bytes")
        << u"会员7"_s << QByteArray("\x07") << gbk::encode(u"会员7F:"_s) << u"会员7"_s;
}

// Writes onto a blank card and checks the bytes. It then reads back both without and with the card
// key check; neither the write nor either read may prompt.
void CardNumberTest::sle4442Layout()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, lengthByte);
    QFETCH(QByteArray, stored);
    QFETCH(QString, readBack);

    OpenReader sim(ic);
    cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    test::ScriptedPrompter prompter;
    QVERIFY(writeCardNumber(ic, number, sim.reader, prompter, cardtext::issueNotIc4442()));
    QVERIFY(prompter.entries.isEmpty());

    const QByteArray card = cardimage::sle4442OnReader(sim.folder());
    QCOMPARE(cardimage::sle4442Memory(card, 33, 1), lengthByte);
    QCOMPARE(cardimage::sle4442Memory(card, 35, int(stored.size())), stored);
    // Every other byte is left as it was.
    QCOMPARE(cardimage::sle4442Memory(card, 34, 1), QByteArray("\xFF"));
    // Eight bytes past the terminator keep the blank value, so nothing is written beyond it.
    QCOMPARE(cardimage::sle4442Memory(card, 35 + int(stored.size()), 8), QByteArray(8, '\xFF'));

    const CardReadResult plain = readCardNumber(sim.reader, prompter);
    QCOMPARE(plain.status, CardReadResult::Status::Read);
    QCOMPARE(plain.number, readBack);
    const CardReadResult keyed = readCardNumber(sim.reader, prompter, CardKeyMessages::recharge());
    QCOMPARE(keyed.number, readBack);
    QVERIFY(prompter.entries.isEmpty());
}

// Block 36 holds a two-digit decimal length and then the characters, padded with zero bytes to 16;
// 14 characters fill it exactly.
void CardNumberTest::mifareLayout_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("readBack"); // empty: no number

    const auto pad = [](const QByteArray &b) { return b.leftJustified(16, '\0'); };
    QTest::newRow("8 digits") << u"00001234"_s << pad("0800001234") << u"00001234"_s;
    QTest::newRow("14 characters fill the block")
        << u"ABCDEFGHIJKLMN"_s << QByteArray("14ABCDEFGHIJKLMN") << u"ABCDEFGHIJKLMN"_s;
    // Length 15 is written with only the first 14 characters, and the read rejects lengths over
    // 14, so nothing comes back.
    QTest::newRow("15 characters do not fit") << u"123456789012345"_s << QByteArray("1512345678901234") << QString();
    // Unlike the IC4442 layout, blanks are kept: four characters give length 04.
    QTest::newRow("blanks kept") << u" 12 "_s << pad("04 12 ") << u" 12 "_s;
}

void CardNumberTest::mifareLayout()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, block);
    QFETCH(QString, readBack);

    OpenReader sim(m1);
    cardimage::placeMifare(sim.folder(), cardimage::blankMifare());
    test::ScriptedPrompter prompter;
    QVERIFY(writeCardNumber(m1, number, sim.reader, prompter, cardtext::issueNotIc4442()));
    QVERIFY(prompter.entries.isEmpty());
    QCOMPARE(cardimage::mifareBlock(cardimage::mifareOnReader(sim.folder()), 36), block);

    // The button options would prompt on a failure, so a readable block must leave the prompter
    // empty.
    const CardReadResult r = readCardNumberContactless(sim.reader, ContactlessReadOptions::onButton(), &prompter);
    QCOMPARE(r.isRead(), !readBack.isEmpty());
    QCOMPARE(r.number, readBack);
    QVERIFY(prompter.entries.isEmpty());
}

void CardNumberTest::mifareBlockWithoutNumber_data()
{
    QTest::addColumn<QByteArray>("block");
    // The rows cover a block with no digits and length fields that are not two decimal digits from
    // 01 to 14, such as 00 and 15.
    QTest::newRow("blank card") << QByteArray(16, '\0');
    QTest::newRow("length over 14") << QByteArray("15123456789012345");
    QTest::newRow("length not decimal") << QByteArray("1a123456789");
    QTest::newRow("length with a blank") << QByteArray(" 3abc");
    QTest::newRow("length 0") << QByteArray("00abc");
}

// Whatever the button's options, a card without a number gives none and says nothing.
void CardNumberTest::mifareBlockWithoutNumber()
{
    QFETCH(QByteArray, block);
    OpenReader sim(m1);
    cardimage::placeMifare(sim.folder(), m1Card(block));
    test::ScriptedPrompter prompter;
    const CardReadResult r = readCardNumberContactless(sim.reader, ContactlessReadOptions::onButton(), &prompter);
    QCOMPARE(r.status, CardReadResult::Status::Unread);
    QVERIFY(prompter.entries.isEmpty());
    // A missing number does not beep either; the contactless rows show a beep only after a
    // successful button read.
    QVERIFY(!sim.contactless().journal().contains(u"beep(10)"_s));
}

// The five ways a contact read can be made, cast to int for the data column.
enum class Form { Plain, Silent, KeyMain, KeyRecharge, KeyPassword };

// attemptsLeft is the error counter on the card image afterwards. Forms that check the card key
// spend one attempt on a wrong code, 3 becoming 2, while plain and silent reads never present it
// and leave 3. A locked card stays at 0 and the damaged one at 9.
void CardNumberTest::contactReadForms_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("text"); // message shown, empty for none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("attemptsLeft"); // on the card afterwards, -1 without a card

    const int read = int(CardReadResult::Status::Read);
    const int unread = int(CardReadResult::Status::Unread);
    const int stopped = int(CardReadResult::Status::Stopped);
    const QString missing = u"读卡设备不存在,或设备连接的端口不正确。"_s;
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    // Plain reads prompt for a missing reader, a missing card and a damaged card, but still read a
    // card with a wrong code or no attempts left.
    row("plain: no reader") << int(Form::Plain) << Place::Nothing << missing << tip << stopped << -1;
    row("plain: no card") << int(Form::Plain) << Place::Reader << u"卡类型设置不正确。"_s << tip << stopped << -1;
    row("plain: damaged card") << int(Form::Plain) << Place::DamagedCard << u"卡错误。"_s << tip << stopped << 9;
    row("plain: reads without the key") << int(Form::Plain) << Place::WrongCodeCard << QString() << QString() << read
                                        << 3;
    row("plain: locked card still reads")
        << int(Form::Plain) << Place::LockedCard << QString() << QString() << read << 0;
    // Silent reads never prompt and report Unread where other forms report Stopped.
    row("silent: no reader") << int(Form::Silent) << Place::Nothing << QString() << QString() << unread << -1;
    row("silent: no card") << int(Form::Silent) << Place::Reader << QString() << QString() << unread << -1;
    row("silent: damaged card") << int(Form::Silent) << Place::DamagedCard << QString() << QString() << unread << 9;
    row("silent: good card") << int(Form::Silent) << Place::GoodCard << QString() << QString() << read << 3;
    // The main-window form uses its own texts and, except for a missing reader, the sys caption.
    row("main window: no reader") << int(Form::KeyMain) << Place::Nothing << u"请确认是否为IC卡或设备连接不正确"_s
                                  << tip << stopped << -1;
    row("main window: no card") << int(Form::KeyMain) << Place::Reader << u"不是IC4442。"_s << sys << stopped << -1;
    row("main window: wrong card key") << int(Form::KeyMain) << Place::WrongCodeCard << u"请正确插卡。"_s << sys
                                       << stopped << 2;
    row("main window: locked card") << int(Form::KeyMain) << Place::LockedCard << u"请正确插卡。"_s << sys << stopped
                                    << 0;
    row("main window: good card") << int(Form::KeyMain) << Place::GoodCard << QString() << QString() << read << 3;
    row("recharge: no reader") << int(Form::KeyRecharge) << Place::Nothing << missing << tip << stopped << -1;
    row("recharge: no card") << int(Form::KeyRecharge) << Place::Reader << u"卡类型设置不正确。"_s << sys << stopped
                             << -1;
    row("recharge: wrong card key") << int(Form::KeyRecharge) << Place::WrongCodeCard << u"请正确插卡。"_s << sys
                                    << stopped << 2;
    // The password-change form differs from recharge only in the wrong-key message.
    row("password: wrong card key") << int(Form::KeyPassword) << Place::WrongCodeCard << u"卡密码不正确。"_s << sys
                                    << stopped << 2;
}

void CardNumberTest::contactReadForms()
{
    QFETCH(int, form);
    QFETCH(Place, place);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, status);
    QFETCH(int, attemptsLeft);

    // The reader is unplugged only for Place::Nothing; every other place has one.
    OpenReader sim(ic, place != Place::Nothing);
    setUp(sim, place);
    test::ScriptedPrompter prompter;
    CardReadResult r;
    switch (Form(form)) {
    case Form::Plain:
        r = readCardNumber(sim.reader, prompter);
        break;
    case Form::Silent:
        r = readCardNumberSilently(sim.reader);
        break;
    case Form::KeyMain:
        r = readCardNumber(sim.reader, prompter, CardKeyMessages::mainWindow());
        break;
    case Form::KeyRecharge:
        r = readCardNumber(sim.reader, prompter, CardKeyMessages::recharge());
        break;
    case Form::KeyPassword:
        r = readCardNumber(sim.reader, prompter, CardKeyMessages::passwordChange());
        break;
    }

    QCOMPARE(int(r.status), status);
    // Only a successful read returns the number setUp wrote.
    QCOMPARE(r.number, status == int(CardReadResult::Status::Read) ? u"0001234"_s : QString());
    if (text.isEmpty()) {
        QVERIFY(prompter.entries.isEmpty());
    } else {
        QCOMPARE(prompter.entries.size(), 1);
        QCOMPARE(prompter.entries.first().text, text);
        QCOMPARE(prompter.entries.first().caption, caption);
        // Every message a contact read shows here carries the information icon.
        QCOMPARE(prompter.entries.first().icon, Icon::Information);
    }
    const QByteArray card = cardimage::sle4442OnReader(sim.folder());
    // No card image means no counter, reported as -1.
    QCOMPARE(card.isEmpty() ? -1 : cardimage::sle4442ErrorCounter(card), attemptsLeft);
}

enum class Attempt { Button, Silent, VerificationPoll, MainWindow };

// Card 0 is none, card 1 is a Mifare image whose key A differs from the reader's factory key, and
// card 2 has the factory key; both cards hold 00777.
void CardNumberTest::contactlessAttempt_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("card"); // 0 none, 1 card with another key, 2 good card
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("beep");

    const auto a = [](Attempt x) { return int(x); };
    // Button reads report each failure with a message and beep only on success.
    QTest::newRow("button: no card") << a(Attempt::Button) << 0 << u"寻卡操作失败。"_s << false << false;
    QTest::newRow("button: other key") << a(Attempt::Button) << 1 << u"卡操作错误。"_s << false << false;
    QTest::newRow("button: read beeps") << a(Attempt::Button) << 2 << QString() << true << true;
    QTest::newRow("silent: no card") << a(Attempt::Silent) << 0 << QString() << false << false;
    QTest::newRow("silent: other key") << a(Attempt::Silent) << 1 << QString() << false << false;
    QTest::newRow("silent: read") << a(Attempt::Silent) << 2 << QString() << true << false;
    // The verification poll stays quiet while no card is present but reports a card it cannot
    // authenticate.
    QTest::newRow("verification: no card") << a(Attempt::VerificationPoll) << 0 << QString() << false << false;
    QTest::newRow("verification: other key")
        << a(Attempt::VerificationPoll) << 1 << u"卡操作错误。"_s << false << false;
    QTest::newRow("main window: other key") << a(Attempt::MainWindow) << 1 << QString() << false << false;
    // The main-window read never prompts and leaves the beep to its caller.
    QTest::newRow("main window: read, beep left to the window")
        << a(Attempt::MainWindow) << 2 << QString() << true << false;
}

void CardNumberTest::contactlessAttempt()
{
    QFETCH(int, attempt);
    QFETCH(int, card);
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(bool, beep);

    OpenReader sim(m1);
    if (card > 0)
        cardimage::placeMifare(sim.folder(), m1Card("0500777", card == 1 ? QByteArray::fromHex("A0A1A2A3A4A5")
                                                                         : QByteArray::fromHex("FFFFFFFFFFFF")));
    test::ScriptedPrompter prompter;
    CardReadResult r;
    switch (Attempt(attempt)) {
    case Attempt::Button:
        r = readCardNumberContactless(sim.reader, ContactlessReadOptions::onButton(), &prompter);
        break;
    case Attempt::Silent:
        r = readCardNumberContactless(sim.reader, ContactlessReadOptions::silent(), &prompter);
        break;
    case Attempt::VerificationPoll:
        r = readCardNumberContactless(sim.reader, ContactlessReadOptions::verificationPoll(), &prompter);
        break;
    case Attempt::MainWindow:
        r = readMainWindowContactlessCard(sim.reader);
        break;
    }
    QCOMPARE(r.isRead(), read);
    QCOMPARE(r.number, read ? u"00777"_s : QString());
    // A read counts as stopped exactly when a message was shown.
    QCOMPARE(r.stopped(), !text.isEmpty());
    QCOMPARE(prompter.texts(), text.isEmpty() ? QStringList() : QStringList{text});
    if (!text.isEmpty())
        QCOMPARE(prompter.entries.first().caption, tip);
    QCOMPARE(sim.contactless().journal().contains(u"beep(10)"_s), beep);
}

enum class Write { Ic4442Issue, Ic4442Change, Mifare };

// situation 0 unplugs the reader, 1 leaves it empty, and 2 places a card whose code or key differs
// from the reader's.
void CardNumberTest::writeRefusals_data()
{
    QTest::addColumn<int>("write");
    QTest::addColumn<int>("situation"); // 0 no reader, 1 no card, 2 card with another key
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");

    const auto w = [](Write x) { return int(x); };
    const QString missing = u"读卡设备不存在,或设备连接的端口不正确。"_s;
    QTest::newRow("IC4442: no reader") << w(Write::Ic4442Issue) << 0 << missing << tip;
    // With no card, the IC4442 message is whichever text the caller passes in, so issue and change
    // differ.
    QTest::newRow("IC4442 issue: no card") << w(Write::Ic4442Issue) << 1 << u"不是IC4442卡。"_s << sys;
    QTest::newRow("IC4442 change: no card") << w(Write::Ic4442Change) << 1 << u"不是4442卡。"_s << sys;
    QTest::newRow("IC4442: wrong card key") << w(Write::Ic4442Issue) << 2 << u"请正确插卡。"_s << sys;
    QTest::newRow("M1: no reader") << w(Write::Mifare) << 0 << u"设备初始化错误,确认设备连接是否正常。"_s << tip;
    QTest::newRow("M1: no card") << w(Write::Mifare) << 1 << u"寻卡操作失败。"_s << tip;
    QTest::newRow("M1: wrong card key") << w(Write::Mifare) << 2 << u"请正确刷卡....。"_s << tip;
}

void CardNumberTest::writeRefusals()
{
    QFETCH(int, write);
    QFETCH(int, situation);
    QFETCH(QString, text);
    QFETCH(QString, caption);

    const bool mifare = Write(write) == Write::Mifare;
    OpenReader sim(mifare ? m1 : ic, situation != 0);
    QByteArray card;
    if (situation == 2) {
        card = mifare ? m1Card("0500777", QByteArray::fromHex("A0A1A2A3A4A5"))
                      : icCard("00777", QByteArray::fromHex("123456"));
        mifare ? cardimage::placeMifare(sim.folder(), card) : cardimage::placeSle4442(sim.folder(), card);
    }
    test::ScriptedPrompter prompter;
    // The caller chooses the not-IC4442 text; only the change row passes the second one.
    const QString wrongType =
        Write(write) == Write::Ic4442Change ? cardtext::changeNot4442() : cardtext::issueNotIc4442();
    QVERIFY(!writeCardNumber(mifare ? m1 : ic, u"99999"_s, sim.reader, prompter, wrongType));
    QCOMPARE(prompter.texts(), QStringList{text});
    QCOMPARE(prompter.entries.first().caption, caption);
    QCOMPARE(prompter.entries.first().icon, Icon::Information);
    // No refusal may reach a write call on either interface.
    QVERIFY(!sim.contact().journal().join(u' ').contains(u"write"_s));
    QVERIFY(!sim.contactless().journal().contains(u"write(36)"_s));

    // A Mifare card with the wrong key is left byte for byte as placed.
    if (situation == 2 && mifare) {
        QCOMPARE(cardimage::mifareOnReader(sim.folder()), card);
        QVERIFY(sim.reader.lastStatus != 0); // the refused authentication
    }
    // The IC4442 card keeps its memory, but the wrong code presented to it has used one of its
    // three attempts.
    if (situation == 2 && !mifare) {
        const QByteArray now = cardimage::sle4442OnReader(sim.folder());
        QCOMPARE(cardimage::sle4442Memory(now, 0, 256), cardimage::sle4442Memory(card, 0, 256));
        QCOMPARE(cardimage::sle4442ErrorCounter(now), 2);
    }
}

// pullAt counts write calls from 1; calls lists the write calls made, the last being the one that
// failed. 00777 plus F: is 7 bytes, hence write(35,7).
void CardNumberTest::failedWritesFail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("pullAt"); // the write call before which the card is taken away
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("IC4442: length byte") << ic << 1 << QStringList{u"writeHex(33,1)"_s};
    QTest::newRow("IC4442: number") << ic << 2 << QStringList{u"writeHex(33,1)"_s, u"write(35,7)"_s};
    QTest::newRow("M1: block") << m1 << 1 << QStringList{u"write(36)"_s};
}

// A card taken away while it is written is a failure with the card message.
void CardNumberTest::failedWritesFail()
{
    QFETCH(QString, kind);
    QFETCH(int, pullAt);
    QFETCH(QStringList, calls);

    OpenReader sim(kind);
    // A blank image is enough, since the write is cut off before anything of the number matters.
    kind == ic ? cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442())
               : cardimage::placeMifare(sim.folder(), cardimage::blankMifare());
    sim.pullCardAtWrite(pullAt);
    test::ScriptedPrompter prompter;
    QVERIFY(!writeCardNumber(kind, u"00777"_s, sim.reader, prompter, cardtext::issueNotIc4442()));
    QCOMPARE(prompter.texts(), QStringList{u"卡操作错误。"_s});
    QCOMPARE(prompter.entries.first().caption, tip);
    QCOMPARE(prompter.entries.first().icon, Icon::Information);
    const QStringList journal = kind == ic ? sim.contact().journal() : sim.contactless().journal();
    QStringList writes;
    for (const QString &call : journal)
        if (call.startsWith(u"write"_s))
            writes << call;
    QCOMPARE(writes, calls);
    // A failed Mifare write ends before the success beep.
    QVERIFY(!sim.contactless().journal().contains(u"beep(10)"_s));
}

// Kinds typed by hand, including no kind at all.
void CardNumberTest::typedCardKindsNeedNoReader_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("magnetic stripe") << u"磁条卡"_s;
    QTest::newRow("bar code") << u"条码卡"_s;
    QTest::newRow("ID card") << u"ID卡"_s;
    QTest::newRow("no kind set") << QString();
}

// Both card images sit on the reader, yet the write must succeed without any driver call. The
// device handle must stay 0 and the SLE4442 image stay blank.
void CardNumberTest::typedCardKindsNeedNoReader()
{
    QFETCH(QString, kind);
    test::SimulatedCardReader sim;
    cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    cardimage::placeMifare(sim.folder(), cardimage::blankMifare());
    openCardReader(kind, sim.reader);
    QCOMPARE(sim.reader.deviceHandle, 0);
    QVERIFY(!usesCardReader(kind));

    test::ScriptedPrompter prompter;
    QVERIFY(writeCardNumber(kind, u"ABC123"_s, sim.reader, prompter, cardtext::issueNotIc4442()));
    closeCardReader(kind, sim.reader);
    QVERIFY(prompter.entries.isEmpty());
    QVERIFY(sim.contact().journal().isEmpty());
    QVERIFY(sim.contactless().journal().isEmpty());
    QCOMPARE(cardimage::sle4442OnReader(sim.folder()), cardimage::blankSle4442());
}

// handleAfterClose is the device handle closeCardReader leaves: 0 after an IC4442 close, and -1
// after an M1 close or after a failed open, where close makes no calls.
void CardNumberTest::openAndClose_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("openCalls");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QStringList>("closeCalls");
    QTest::addColumn<int>("handleAfterClose");

    QTest::newRow("IC4442") << ic << true << QStringList{u"initComm(100)"_s, u"status"_s} << true
                            << QStringList{u"exitComm"_s} << 0;
    QTest::newRow("IC4442 without reader")
        << ic << false << QStringList{u"initComm(100)"_s} << false << QStringList() << -1;
    // Opening M1 also loads the reader key for sector 9, which holds block 36: with four blocks to
    // a sector, 36 / 4 = 9.
    QTest::newRow("M1") << m1 << true << QStringList{u"dcInit(100,115200)"_s, u"loadKeyHex(0,9)"_s} << true
                        << QStringList{u"reset(10)"_s, u"exit"_s} << -1;
    QTest::newRow("M1 without reader") << m1 << false << QStringList{u"dcInit(100,115200)"_s} << false << QStringList()
                                       << -1;
}

void CardNumberTest::openAndClose()
{
    QFETCH(QString, kind);
    QFETCH(bool, present);
    QFETCH(QStringList, openCalls);
    QFETCH(bool, ready);
    QFETCH(QStringList, closeCalls);
    QFETCH(int, handleAfterClose);

    test::SimulatedCardReader sim;
    if (!present)
        sim.unplug();
    sim.reader.cardKey = kind == ic ? u"FFFFFF"_s : u"FFFFFFFFFFFF"_s;
    const auto journal = [&] { return kind == ic ? sim.contact().journal() : sim.contactless().journal(); };

    openCardReader(kind, sim.reader);
    QCOMPARE(journal(), openCalls);
    QCOMPARE(kind == ic ? sim.reader.contactReady : sim.reader.contactlessReady, ready);
    // A handle above zero marks a reader that opened.
    QCOMPARE(sim.reader.deviceHandle > 0, present);

    sim.clearJournals();
    closeCardReader(kind, sim.reader);
    QCOMPARE(journal(), closeCalls);
    QCOMPARE(sim.reader.deviceHandle, handleAfterClose);
    // Closing clears both ready flags whatever the kind.
    QVERIFY(!sim.reader.contactReady && !sim.reader.contactlessReady);
}

// The calls each card operation makes, in order.
void CardNumberTest::cardOperationCallOrder()
{
    test::ScriptedPrompter prompter;
    {
        OpenReader sim(ic);
        cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
        // The IC4442 write presents the code before writing the length byte at 33, then the 10
        // characters plus F:, 12 bytes, at 35.
        QVERIFY(writeCardNumber(ic, u"1234567890"_s, sim.reader, prompter, cardtext::issueNotIc4442()));
        QCOMPARE(sim.contact().journal(),
                 (QStringList{u"initType(16)"_s, u"checkPass4442Hex"_s, u"writeHex(33,1)"_s, u"write(35,12)"_s}));
        sim.clearJournals();
        // A keyed read adds the code check; both read forms then read the error counter, the
        // length byte and 13 bytes from address 35.
        readCardNumber(sim.reader, prompter, CardKeyMessages::mainWindow());
        QCOMPARE(sim.contact().journal(), (QStringList{u"initType(16)"_s, u"checkPass4442Hex"_s, u"readCount4442"_s,
                                                       u"readHex(33,1)"_s, u"read(35,13)"_s}));
        sim.clearJournals();
        readCardNumber(sim.reader, prompter);
        QCOMPARE(sim.contact().journal(),
                 (QStringList{u"initType(16)"_s, u"readCount4442"_s, u"readHex(33,1)"_s, u"read(35,13)"_s}));
    }
    {
        OpenReader sim(m1);
        cardimage::placeMifare(sim.folder(), cardimage::blankMifare());
        // The Mifare write loads the key, selects a card, authenticates sector 9, writes block 36,
        // halts the card and beeps.
        QVERIFY(writeCardNumber(m1, u"42"_s, sim.reader, prompter, cardtext::issueNotIc4442()));
        QCOMPARE(sim.contactless().journal(), (QStringList{u"loadKeyHex(0,9)"_s, u"card(1)"_s, u"authentication(0,9)"_s,
                                                           u"write(36)"_s, u"halt"_s, u"beep(10)"_s}));
        sim.clearJournals();
        // The halted card is found again by a request for all cards.
        QCOMPARE(readMainWindowContactlessCard(sim.reader).number, u"42"_s);
        // The read loads no key, using the one loaded for the write, and neither halts nor beeps.
        QCOMPARE(sim.contactless().journal(), (QStringList{u"card(1)"_s, u"authentication(0,9)"_s, u"read(36)"_s}));
    }
    // One prompter serves every step, so an empty list shows that no operation in the sequence
    // prompted.
    QVERIFY(prompter.entries.isEmpty());
}

QTEST_GUILESS_MAIN(CardNumberTest)
#include "test_card_number.moc"
