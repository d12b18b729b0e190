/*
 * Drives the simulated contact and contactless card libraries through a test::SimulatedCardReader,
 * whose folder holds the card image that the cardimage helpers place, read back and remove. Each
 * test places or edits an image and then opens a session. The contact side opens with initComm
 * then initType; the contactless side with dcInit, loadKeyHex, card and authentication. Each test
 * checks both the codes the calls return and the bytes the image holds afterwards. The last test
 * builds a CardReader from a config.ini to see which settings give libraries that open.
 */
#include "fixtures/simulated_card_reader.h"

#include "devices/card_image.h"
#include "devices/card_reader.h"
#include "devices/no_contact_card_library.h"
#include "devices/no_contactless_card_library.h"

#include <QFile>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;
using Contact = SimulatedContactCardLibrary;
using Contactless = SimulatedContactlessCardLibrary;

// Each private slot is one QTest case; a slot with a _data twin runs once per row added there and
// reads the columns back with QFETCH.
class SimulatedCardReaderTest : public QObject {
    Q_OBJECT
private slots:
    void securityCodeAttempts_data();
    void securityCodeAttempts();
    void writesNeedTheCodeOfThisSelection();
    void readingNeedsNoCode();
    void missingReaderOrCard();
    void mifareSectorAccess_data();
    void mifareSectorAccess();
    void mifareWriteAndHalt();
    void configuredLibraries_data();
    void configuredLibraries();
};

// Codes presented one after the other to a fresh card whose code is 123456:
// the result of the last one, and the attempts left on the card afterwards.
void SimulatedCardReaderTest::securityCodeAttempts_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<int>("attemptsLeft");
    // readCount4442 is expected to report the same number as the error counter stored in the
    // image, in every row.
    QTest::addColumn<int>("readCount");

    // A correct first code leaves all three attempts.
    QTest::newRow("right code") << QStringList{u"123456"_s} << 0 << 3 << 3;
    QTest::newRow("wrong code costs one attempt") << QStringList{u"FFFFFF"_s} << int(Contact::WrongCode) << 2 << 2;
    // Two wrong codes bring the counter down to 1, and the right code then resets it to 3.
    QTest::newRow("right code restores the attempts")
        << QStringList{u"FFFFFF"_s, u"000000"_s, u"123456"_s} << 0 << 3 << 3;
    QTest::newRow("third wrong code locks")
        << QStringList{u"FFFFFF"_s, u"FFFFFF"_s, u"FFFFFF"_s} << int(Contact::WrongCode) << 0 << 0;
    // After three misses the counter is 0, and the card answers Locked even to 123456 without
    // spending anything further.
    QTest::newRow("locked card refuses the right code")
        << QStringList{u"FFFFFF"_s, u"FFFFFF"_s, u"FFFFFF"_s, u"123456"_s} << int(Contact::Locked) << 0 << 0;
    // Five hex digits are rejected as BadArgument before any comparison, so the counter stays at
    // 3.
    QTest::newRow("malformed code costs nothing") << QStringList{u"12345"_s} << int(Contact::BadArgument) << 3 << 3;
}

void SimulatedCardReaderTest::securityCodeAttempts()
{
    QFETCH(QStringList, codes);
    QFETCH(int, lastResult);
    QFETCH(int, attemptsLeft);
    QFETCH(int, readCount);

    test::SimulatedCardReader sim;
    // The image is written to the folder before initComm, so the session opens with a card
    // present; the code given to blankSle4442 is the one checkPass4442Hex must match.
    QVERIFY(cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442(QByteArray::fromHex("123456"))));
    Contact &lib = sim.contact();
    const qint32 h = lib.initComm(100);
    QVERIFY(h > 0);
    QCOMPARE(lib.initType(h, 16), 0);
    // -100 only marks "no result yet"; every row has at least one code, so the loop always
    // overwrites it.
    int result = -100;
    for (const QString &code : codes)
        result = lib.checkPass4442Hex(h, code.toLatin1());
    QCOMPARE(result, lastResult);
    // The counter is read from the image in the folder rather than asked of the library, so the
    // test sees what the simulation stored.
    QCOMPARE(cardimage::sle4442ErrorCounter(cardimage::sle4442OnReader(sim.folder())), attemptsLeft);
    QCOMPARE(lib.readCount4442(h), readCount);
}

void SimulatedCardReaderTest::writesNeedTheCodeOfThisSelection()
{
    test::SimulatedCardReader sim;
    cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    Contact &lib = sim.contact();
    const qint32 h = lib.initComm(100);
    QCOMPARE(lib.initType(h, 16), 0);
    // A blank card built without a code answers FFFFFF, so the first write fails NotVerified and
    // the next one succeeds once that code has been presented.
    QCOMPARE(lib.writeHex(h, 33, 1, "12"), qint16(Contact::NotVerified));
    QCOMPARE(lib.checkPass4442Hex(h, "FFFFFF"), 0);
    QCOMPARE(lib.writeHex(h, 33, 1, "12"), 0);
    // The explicit length keeps the trailing NUL, so three bytes go to addresses 35 to 37.
    QCOMPARE(lib.write(h, 35, 3, QByteArray("AB\0", 3)), 0);
    // Selecting the card type again starts a new session without the code.
    QCOMPARE(lib.initType(h, 16), 0);
    QCOMPARE(lib.write(h, 35, 1, "Z"), qint16(Contact::NotVerified));
    // 255+2 ends at 257, past the 256 bytes of an SLE4442 main memory; BadArgument rather than
    // NotVerified shows the range is checked before verification.
    QCOMPARE(lib.writeHex(h, 255, 2, "0000"), qint16(Contact::BadArgument));

    const QByteArray card = cardimage::sle4442OnReader(sim.folder());
    // Expected bytes 33 to 37: 0x12 written at 33, 0xFF left blank at 34, then A, B and NUL from
    // the verified write; the refused Z left A at 35.
    QCOMPARE(cardimage::sle4442Memory(card, 33, 5), QByteArray("\x12\xFF"
                                                               "AB\0",
                                                               5));
}

void SimulatedCardReaderTest::readingNeedsNoCode()
{
    test::SimulatedCardReader sim;
    // The code 010203 is never presented, so every read below succeeds without verification.
    QByteArray card = cardimage::blankSle4442(QByteArray::fromHex("010203"), 0);
    cardimage::setSle4442Memory(card, 33, QByteArray("\x0a\x00Xy", 4));
    cardimage::placeSle4442(sim.folder(), card);
    Contact &lib = sim.contact();
    const qint32 h = lib.initComm(100);
    QCOMPARE(lib.initType(h, 16), 0);
    QByteArray hex, raw;
    QCOMPARE(lib.readHex(h, 33, 2, &hex), 0);
    // readHex gives upper-case hex of the two bytes 0x0a and 0x00.
    QCOMPARE(hex, QByteArray("0A00"));
    QCOMPARE(lib.read(h, 35, 2, &raw), 0);
    QCOMPARE(raw, QByteArray("Xy"));
    // 250+7 also runs to 257, so the read is refused.
    QCOMPARE(lib.read(h, 250, 7, &raw), qint16(Contact::BadArgument));
}

void SimulatedCardReaderTest::missingReaderOrCard()
{
    test::SimulatedCardReader sim;
    Contact &lib = sim.contact();
    Contactless &rf = sim.contactless();
    const qint32 h = lib.initComm(100);
    const qint32 rh = rf.dcInit(100, 115200);
    // Both libraries open with no card in the folder; only the calls that follow need a card.
    QVERIFY(h > 0 && rh > 0);

    // Reader without a card.
    QCOMPARE(lib.status(h), 1);
    // status answers 1 while the folder holds no card and 0 once one is placed, as the next block
    // shows.
    QVERIFY(lib.initType(h, 16) != 0);
    QVERIFY(lib.readCount4442(h) < 0);
    QVERIFY(rf.card(rh, 1, nullptr) != 0);

    // A card of the wrong type, then a damaged card.
    cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442());
    QCOMPARE(lib.status(h), 0);
    // A placed 4442 image answers type 4 with WrongType.
    QCOMPARE(lib.initType(h, 4), qint16(Contact::WrongType));
    // With 0x7F as its second argument, the image is accepted by initType but readCount4442
    // reports Faulty.
    cardimage::placeSle4442(sim.folder(), cardimage::blankSle4442(QByteArray::fromHex("FFFFFF"), 0x7F));
    QCOMPARE(lib.initType(h, 16), 0);
    QCOMPARE(lib.readCount4442(h), qint16(Contact::Faulty));

    // The library of no reader, and a simulated reader without its folder.
    NoContactCardLibrary none;
    NoContactlessCardLibrary noneRf;
    // NoContactCardLibrary and NoContactlessCardLibrary refuse to open, returning zero or less.
    QVERIFY(none.initComm(100) <= 0);
    QVERIFY(noneRf.dcInit(100, 115200) <= 0);
    // Libraries fetched before unplug are affected too: initComm and dcInit fail afterwards.
    sim.unplug();
    QVERIFY(lib.initComm(100) <= 0);
    QVERIFY(rf.dcInit(100, 115200) <= 0);
}

// One session on a Mifare card whose sector 9 has key A 0A0B0C0D0E0F, block 36
// holding "08ABCDEFGH": the key loaded into the reader, the block asked for.
void SimulatedCardReaderTest::mifareSectorAccess_data()
{
    QTest::addColumn<QString>("loadedKey");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("authResult");
    QTest::addColumn<int>("readResult");
    QTest::addColumn<QByteArray>("data");

    // Mifare blocks are 16 bytes; the ten-byte text written below is expected back padded with
    // NULs.
    const QByteArray number = QByteArray("08ABCDEFGH").leftJustified(16, '\0');
    QTest::newRow("right key") << u"0A0B0C0D0E0F"_s << 36 << 0 << 0 << number;
    // A failed authentication drops the card, so the read that follows answers NoCard rather than
    // NotOpened.
    QTest::newRow("wrong key deselects the card")
        << u"FFFFFFFFFFFF"_s << 36 << int(Contactless::AuthFailed) << int(Contactless::NoCard) << QByteArray();
    // Sector 9 spans blocks 36 to 39; block 40 belongs to sector 10, which was never
    // authenticated.
    QTest::newRow("block of another sector")
        << u"0A0B0C0D0E0F"_s << 40 << 0 << int(Contactless::NotOpened) << QByteArray();
    // The trailer reads back with zeros in place of key A, while the rest of block 39 comes back
    // as written.
    QTest::newRow("trailer hides key A") << u"0A0B0C0D0E0F"_s << 39 << 0 << 0
                                         << QByteArray::fromHex("000000000000FF078069FFFFFFFFFFFF");
}

void SimulatedCardReaderTest::mifareSectorAccess()
{
    QFETCH(QString, loadedKey);
    QFETCH(int, block);
    QFETCH(int, authResult);
    QFETCH(int, readResult);
    QFETCH(QByteArray, data);

    test::SimulatedCardReader sim;
    QByteArray card = cardimage::blankMifare();
    // Block 39 is sector 9's trailer; its first six bytes set key A to 0A0B0C0D0E0F.
    cardimage::setMifareBlock(card, 39, QByteArray::fromHex("0A0B0C0D0E0FFF078069FFFFFFFFFFFF"));
    cardimage::setMifareBlock(card, 36, "08ABCDEFGH");
    cardimage::placeMifare(sim.folder(), card);

    Contactless &rf = sim.contactless();
    const qint32 h = rf.dcInit(100, 115200);
    // A key is loaded into the reader for a sector before the card is selected; loading succeeds
    // even for the wrong key.
    QCOMPARE(rf.loadKeyHex(h, 0, 9, loadedKey.toLatin1()), 0);
    quint32 serial = 0;
    QCOMPARE(rf.card(h, 1, &serial), 0);
    // The simulated card reports this fixed serial.
    QCOMPARE(serial, 0x1A2B3C4Du);
    QCOMPARE(rf.authentication(h, 0, 9), qint16(authResult));
    QByteArray got;
    QCOMPARE(rf.read(h, qint16(block), &got), qint16(readResult));
    QCOMPARE(got, data);
}

void SimulatedCardReaderTest::mifareWriteAndHalt()
{
    test::SimulatedCardReader sim;
    cardimage::placeMifare(sim.folder(), cardimage::blankMifare());
    Contactless &rf = sim.contactless();
    const qint32 h = rf.dcInit(100, 115200);
    rf.loadKeyHex(h, 0, 0, "FFFFFFFFFFFF");
    rf.loadKeyHex(h, 0, 9, "FFFFFFFFFFFF");
    QCOMPARE(rf.card(h, 1, nullptr), 0);
    QCOMPARE(rf.authentication(h, 0, 0), 0);
    // Block 0 refuses writes with ReadOnly even after sector 0 has been authenticated.
    QCOMPARE(rf.write(h, 0, QByteArray(16, 'x')), qint16(Contactless::ReadOnly));
    QCOMPARE(rf.authentication(h, 0, 9), 0);
    // A write must be exactly 16 bytes; 15 gives BadArgument.
    QCOMPARE(rf.write(h, 36, QByteArray(15, 'x')), qint16(Contactless::BadArgument));
    QCOMPARE(rf.write(h, 37, QByteArray(16, 'y')), 0);
    // The write reaches the image in the folder at once.
    QCOMPARE(cardimage::mifareBlock(cardimage::mifareOnReader(sim.folder()), 37), QByteArray(16, 'y'));

    // A halted card answers a request for all cards only.
    QCOMPARE(rf.halt(h), 0);
    // So mode 0 finds nothing, and mode 1 selects the card again.
    QVERIFY(rf.card(h, 0, nullptr) != 0);
    QCOMPARE(rf.card(h, 1, nullptr), 0);
    // Taking the card away ends the session.
    cardimage::removeCards(sim.folder());
    // With the card gone, authenticating again fails.
    QVERIFY(rf.authentication(h, 0, 9) != 0);
    QCOMPARE(rf.exit(h), 0);
    // After exit the handle is closed, so even beep fails.
    QVERIFY(rf.beep(h, 10) != 0);
}

void SimulatedCardReaderTest::configuredLibraries_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("opens");

    // An empty row writes no config.ini at all.
    QTest::newRow("no config.ini") << QByteArray() << false;
    QTest::newRow("none") << QByteArray("[读卡器]\n类型=none\n目录=reader\n") << false;
    // The folder is resolved against the program path, where the test made reader; elsewhere does
    // not exist there.
    QTest::newRow("simulated, relative folder") << QByteArray("[读卡器]\n类型=simulated\n目录=reader\n") << true;
    QTest::newRow("simulated, folder missing") << QByteArray("[读卡器]\n类型=simulated\n目录=elsewhere\n") << false;
    // Only the simulated type with an existing folder opens; none and an unknown type give
    // libraries that refuse.
    QTest::newRow("unknown type") << QByteArray("[读卡器]\n类型=pcsc\n目录=reader\n") << false;
}

void SimulatedCardReaderTest::configuredLibraries()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, opens);

    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkdir(u"reader"_s));
    if (!ini.isEmpty()) {
        QFile f(program.filePath(u"config.ini"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    CardReader reader;
    // The program path is passed separately so that a relative folder is resolved against it.
    reader.useConfiguredLibraries(Config::load(program.filePath(Config::fileName())), program.path());
    // The contact and contactless sides must agree: both open, or both refuse.
    QCOMPARE(reader.icInitComm() > 0, opens);
    QCOMPARE(reader.dcInit() > 0, opens);
}

QTEST_GUILESS_MAIN(SimulatedCardReaderTest)
#include "test_simulated_card_reader.moc"
