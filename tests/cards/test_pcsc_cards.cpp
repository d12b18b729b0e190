/*
 * Runs the till's card operations against a private PC/SC daemon whose virtual reader holds a card
 * image file, either an SLE4442 contact card or a Mifare 1K, and checks both the prompts shown and
 * the bytes left in the image. `insert` writes an image file and lays it on the first virtual
 * reader; `openEnv` then builds a context from a PC/SC reader config, adds the card type the issue
 * uses, sets the card key and opens the reader. The daemon is started once in initTestCase and
 * shared by all cases; readerGoneMidOperation stops and restarts it. Two library subclasses run a
 * hook after the key check or authentication, so a test can take the card out partway through an
 * operation.
 */
#include "fixtures/private_pcscd.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "cards/card_issue.h"
#include "cards/card_lifecycle.h"
#include "cards/card_number.h"
#include "cards/card_reader_session.h"
#include "cards/card_verification.h"
#include "cards/recharge.h"
#include "core/database.h"
#include "devices/card_image.h"
#include "devices/card_reader.h"
#include "devices/pcsc/pcsc_contact_card_library.h"
#include "devices/pcsc/pcsc_contactless_card_library.h"

#include <QTest>

#include <functional>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// The card kinds put into ctx.cardKind; comparing against kIc picks the contact paths throughout.
const QString kIc = u"IC4442"_s;
const QString kM1 = u"M1卡"_s;

QByteArray configText()
{
    // A reader section choosing the PC/SC driver, with a name pattern that matches the virtual
    // readers.
    return u"[读卡器]\n类型=pcsc\n名称=Virtual PCD*\n"_s.toUtf8();
}

// The PC/SC libraries with a hook run after a chosen call, to take the card
// out between two steps of an operation.
class InterruptedContact : public PcscContactCardLibrary {
public:
    using PcscContactCardLibrary::PcscContactCardLibrary;
    qint16 checkPass4442Hex(qint32 handle, const QByteArray &key6hex) override
    {
        // The real key check runs first, so the hook fires after the card has taken the key; its
        // result is passed on unchanged.
        const qint16 r = PcscContactCardLibrary::checkPass4442Hex(handle, key6hex);
        if (afterKeyCheck)
            afterKeyCheck();
        return r;
    }
    // Left empty, no hook runs and the library behaves as its base.
    std::function<void()> afterKeyCheck;
};

class InterruptedContactless : public PcscContactlessCardLibrary {
public:
    using PcscContactlessCardLibrary::PcscContactlessCardLibrary;
    qint16 authentication(qint32 handle, qint16 mode, qint16 sector) override
    {
        // As with the contact library: the hook fires after the sector's authentication, and its
        // result is returned unchanged.
        const qint16 r = PcscContactlessCardLibrary::authentication(handle, mode, sector);
        if (afterAuthentication)
            afterAuthentication();
        return r;
    }
    std::function<void()> afterAuthentication;
};

CardIssueInput issueInput(const QString &cardNo)
{
    CardIssueInput in;
    in.cardNo = cardNo;
    // Matches the card type row that openEnv and cardTakenOutBeforeTheWrite add to RebateInfo.
    in.typeName = u"金卡"_s;
    in.amount = 100;
    in.amountText = u"100.00"_s;
    in.expiry = QDateTime(QDate(2027, 12, 13), QTime(10, 0, 0));
    // Both entries match, so only the card or reader can make an issue fail.
    in.password = in.confirmPassword = u"4321"_s;
    in.name = u"王芳"_s;
    in.mobile = u"13812345678"_s;
    return in;
}

int cardRows(const QSqlDatabase &db)
{
    return scalar(db, u"SELECT count(*) FROM CardInfo"_s).toInt();
}

} // namespace

class PcscCardsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cardOperations_data();
    void cardOperations();
    void lockedContactCard();
    void wrongMifareKey();
    void cardTakenOutBeforeTheWrite_data();
    void cardTakenOutBeforeTheWrite();
    void readerGoneMidOperation();

private:
    // A card image file of `kind` laid on the first virtual reader.
    void insert(const QString &kind, const QByteArray &image);
    QByteArray cardImage(const QString &kind) const;
    QString imagePath(const QString &kind) const
    {
        // Each kind has its own file in the daemon's folder, so an image of one kind never
        // overwrites the other.
        return m_pcscd.folder() + (kind == kIc ? u"/card.4442"_s : u"/card.m1"_s);
    }
    // A test context with the configured PC/SC reader opened for `kind`.
    std::unique_ptr<test::TestEnv> openEnv(const QString &kind);

    test::PrivatePcscd m_pcscd;
};

void PcscCardsTest::initTestCase()
{
    QVERIFY2(m_pcscd.start(), qPrintable(m_pcscd.error()));
}

void PcscCardsTest::insert(const QString &kind, const QByteArray &image)
{
    QVERIFY(cardimage::writeFile(imagePath(kind), image));
    // Slot 0 is the first virtual reader; the emulated card type follows the kind.
    QVERIFY2(m_pcscd.insert(0, kind == kIc ? u"sle4442"_s : u"mifare"_s, imagePath(kind)), qPrintable(m_pcscd.error()));
}

QByteArray PcscCardsTest::cardImage(const QString &kind) const
{
    return cardimage::readFile(imagePath(kind));
}

std::unique_ptr<test::TestEnv> PcscCardsTest::openEnv(const QString &kind)
{
    auto env = std::make_unique<test::TestEnv>();
    env->ctx.cardKind = kind;
    env->ctx.setConfig(Config::parse(configText()));
    // Chooses the devices from the config just set, so the reader it yields is the PC/SC one.
    useConfiguredDevices(env->ctx);
    exec(env->db(), u"INSERT INTO RebateInfo(TypeName,ysj) VALUES('金卡',100)"_s);
    CardReader &reader = env->ctx.reader();
    // The all-F keys match the blank images made without an explicit key; lockedContactCard and
    // wrongMifareKey give their cards other keys to force failures.
    reader.cardKey = kind == kIc ? u"FFFFFF"_s : u"FFFFFFFFFFFF"_s;
    // The key is set before the reader is opened.
    openCardReader(kind, reader);
    return env;
}

void PcscCardsTest::cardOperations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SLE4442 in a contact reader") << kIc;
    QTest::newRow("Mifare 1K in a contactless reader") << kM1;
}

// Card issue, the recharge read, checkout's card read, the main window's
// quick read and card change, one after the other on one card.
void PcscCardsTest::cardOperations()
{
    QFETCH(QString, kind);
    const bool contact = kind == kIc;
    insert(kind, contact ? cardimage::blankSle4442() : cardimage::blankMifare());
    auto env = openEnv(kind);
    CardReader &reader = env->ctx.reader();
    QVERIFY(contact ? reader.contactReady : reader.contactlessReady);
    // The status line names the virtual reader that the config's pattern matched.
    QCOMPARE(reader.statusText(), u"读卡器: PC/SC Virtual PCD 00 00"_s);

    test::ScriptedPrompter p;
    CardIssueInput in = issueInput(u"1500"_s);
    QVERIFY(issueCard(env->ctx, p, reader, in));
    QCOMPARE(p.texts().value(0), u"发卡成功"_s);
    if (contact) {
        // The issue writes into the SLE4442 main memory at offsets 33 and 35; both are checked
        // byte for byte.
        QCOMPARE(cardimage::sle4442Memory(cardImage(kind), 33, 1), QByteArray::fromHex("06"));
        QCOMPARE(cardimage::sle4442Memory(cardImage(kind), 35, 6), "1500F:");
    } else {
        // On Mifare the number goes into block 36, padded with zero bytes to the block's 16.
        QCOMPARE(cardimage::mifareBlock(cardImage(kind), 36), "041500" + QByteArray(10, '\0'));
    }

    // Recharge reads the card on its button and finds it.
    p.entries.clear();
    // Contact and contactless cards are read by different calls; an empty prompt list afterwards
    // shows the read asked nothing.
    const CardReadResult recharge = contact ? readCardNumber(reader, p, CardKeyMessages::recharge())
                                            : readCardNumberContactless(reader, ContactlessReadOptions::onButton(), &p);
    QCOMPARE(recharge.number, u"1500"_s);
    QVERIFY(p.entries.isEmpty());
    QVERIFY(recharge::lookupCard(env->ctx, p, recharge.number).has_value());

    // Checkout's card verification.
    if (contact) {
        QString field;
        QVERIFY(readCardForVerification(env->ctx, p, field).ok);
        QCOMPARE(field, u"1500"_s);
    } else {
        QCOMPARE(readCardNumberContactless(reader, ContactlessReadOptions::verificationPoll(), &p).number, u"1500"_s);
    }
    // The main window's quick read.
    QCOMPARE(contact ? readCardNumber(reader, p, CardKeyMessages::mainWindow()).number
                     : readMainWindowContactlessCard(reader).number,
             u"1500"_s);
    QVERIFY(p.entries.isEmpty());

    // Card change writes the new number onto the card.
    p.answers = {true};
    cardops::CardChangeInput change{{u"1500"_s, u"1500"_s}, u"9001"_s, u"金卡"_s};
    QVERIFY(cardops::changeCard(env->ctx, p, reader, change).ok);
    QCOMPARE(p.lastText(), u"换卡操作成功."_s);
    // Reading the card back shows the new number 9001 was written to it, not only recorded.
    QCOMPARE(contact ? readCardNumberSilently(reader).number : readMainWindowContactlessCard(reader).number, u"9001"_s);
    closeCardReader(kind, reader);
}

// Each wrong security code uses up an attempt on the card; a locked card
// takes not even the right code, while its number can still be read.
void PcscCardsTest::lockedContactCard()
{
    // The card's security code is 123456 while openEnv sets FFFFFF, so every issue below presents
    // a wrong code.
    insert(kIc, cardimage::blankSle4442(QByteArray::fromHex("123456")));
    auto env = openEnv(kIc);
    CardReader &reader = env->ctx.reader();
    // Each failed issue lowers the card's error counter by one, leaving 2, then 1, then 0.
    for (int attemptsLeft : {2, 1, 0}) {
        test::ScriptedPrompter p;
        CardIssueInput in = issueInput(u"1500"_s);
        QVERIFY(!issueCard(env->ctx, p, reader, in));
        QCOMPARE(p.texts(), QStringList{u"请正确插卡。"_s});
        QCOMPARE(cardimage::sle4442ErrorCounter(cardImage(kIc)), attemptsLeft);
    }
    // With the counter at 0 even the right code is refused.
    reader.cardKey = u"123456"_s;
    test::ScriptedPrompter p;
    CardIssueInput in = issueInput(u"1500"_s);
    QVERIFY(!issueCard(env->ctx, p, reader, in));
    QCOMPARE(p.texts(), QStringList{u"请正确插卡。"_s});
    // The reader reports the same count of attempts left, none.
    QCOMPARE(reader.icReadCount4442(), qint16(0));
    // No failed attempt leaves a card row behind.
    QCOMPARE(cardRows(env->db()), 0);

    // A card whose counter no SLE4442 shows is a faulty card.
    QByteArray faulty = cardimage::blankSle4442();
    // The counter byte is overwritten straight in the image before the card is laid on the reader
    // again.
    faulty[cardimage::sle4442CounterOffset] = char(9);
    insert(kIc, faulty);
    test::ScriptedPrompter q;
    // The read reports the card as faulty and returns no number.
    QVERIFY(readCardNumber(reader, q).number.isEmpty());
    QCOMPARE(q.texts(), QStringList{u"卡错误。"_s});
}

void PcscCardsTest::wrongMifareKey()
{
    // The card's key differs from openEnv's all-F key, so authentication fails.
    insert(kM1, cardimage::blankMifare(QByteArray::fromHex("010203040506")));
    auto env = openEnv(kM1);
    CardReader &reader = env->ctx.reader();
    test::ScriptedPrompter p;
    CardIssueInput in = issueInput(u"1500"_s);
    QVERIFY(!issueCard(env->ctx, p, reader, in));
    QCOMPARE(p.texts(), QStringList{u"请正确刷卡....。"_s});
    p.entries.clear();
    QVERIFY(readCardNumberContactless(reader, ContactlessReadOptions::onButton(), &p).number.isEmpty());
    QCOMPARE(p.texts(), QStringList{u"卡操作错误。"_s});
    // Block 36 is still all zero: nothing was written to the card.
    QCOMPARE(cardimage::mifareBlock(cardImage(kM1), 36), QByteArray(16, '\0'));

    // No card on the reader.
    QVERIFY(m_pcscd.remove(0));
    p.entries.clear();
    QVERIFY(!issueCard(env->ctx, p, reader, in));
    QCOMPARE(p.texts(), QStringList{u"寻卡操作失败。"_s});
    QCOMPARE(cardRows(env->db()), 0);
}

void PcscCardsTest::cardTakenOutBeforeTheWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("SLE4442 after the key check") << kIc << u"卡操作错误。"_s;
    QTest::newRow("Mifare after authentication") << kM1 << u"卡操作错误。"_s;
}

// The card leaves the reader after it was verified and before the number is
// written: the issue fails with a message and records nothing.
void PcscCardsTest::cardTakenOutBeforeTheWrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const bool contact = kind == kIc;
    insert(kind, contact ? cardimage::blankSle4442() : cardimage::blankMifare());
    // Built by hand rather than with openEnv, since the hooked libraries must be installed before
    // the reader opens.
    test::TestEnv env;
    env.ctx.cardKind = kind;
    exec(env.db(), u"INSERT INTO RebateInfo(TypeName,ysj) VALUES('金卡',100)"_s);
    const QString pattern = u"Virtual PCD*"_s;
    auto contactLibrary = std::make_unique<InterruptedContact>(pattern);
    auto contactlessLibrary = std::make_unique<InterruptedContactless>(pattern);
    // Takes the card out of slot 0: the point after the card was verified and before the number is
    // written.
    const auto takeOut = [this] { QVERIFY(m_pcscd.remove(0)); };
    contactLibrary->afterKeyCheck = takeOut;
    contactlessLibrary->afterAuthentication = takeOut;
    CardReader &reader = env.ctx.reader();
    // Both hooks are installed; only the library for `kind` is used by the issue.
    reader.setLibraries(std::move(contactLibrary), std::move(contactlessLibrary));
    reader.cardKey = contact ? u"FFFFFF"_s : u"FFFFFFFFFFFF"_s;
    openCardReader(kind, reader);

    test::ScriptedPrompter p;
    CardIssueInput in = issueInput(u"1500"_s);
    QVERIFY(!issueCard(env.ctx, p, reader, in));
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(cardRows(env.db()), 0);
    // The image still equals a blank card, so no byte reached it.
    QCOMPARE(cardImage(kind), contact ? cardimage::blankSle4442() : cardimage::blankMifare());
}

// The middleware (and with it every reader) goes away while the till runs:
// the operation stops with a message, nothing is recorded, and the reader
// works again once the middleware is back.
void PcscCardsTest::readerGoneMidOperation()
{
    insert(kIc, cardimage::blankSle4442());
    auto env = openEnv(kIc);
    CardReader &reader = env->ctx.reader();
    QVERIFY(reader.contactReady);
    // Every reader disappears while the reader object is still open.
    m_pcscd.stop();

    test::ScriptedPrompter p;
    CardIssueInput in = issueInput(u"1500"_s);
    QVERIFY(!issueCard(env->ctx, p, reader, in));
    // With the middleware gone the issue stops at its card check, before anything is written.
    QCOMPARE(p.texts(), QStringList{u"不是IC4442卡。"_s});
    QCOMPARE(cardRows(env->db()), 0);
    // The reader itself now reports an error status.
    QVERIFY(reader.icStatus() < 0);

    // A restarted daemon has no card on the reader, so the blank card is laid on again.
    QVERIFY2(m_pcscd.start(), qPrintable(m_pcscd.error()));
    insert(kIc, cardimage::blankSle4442());
    p.entries.clear();
    // The same reader object, not reopened, and the same input now issue the card, recording one
    // row.
    QVERIFY(issueCard(env->ctx, p, reader, in));
    QCOMPARE(p.texts().value(0), u"发卡成功"_s);
    QCOMPARE(cardRows(env->db()), 1);
}

QTEST_GUILESS_MAIN(PcscCardsTest)
#include "test_pcsc_cards.moc"
