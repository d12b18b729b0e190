/*
 * Tests ContactlessCardPoller, which reads a card number on each tick and emits cardNumberRead.
 * OpenMifareReader opens a simulated reader with the card key FFFFFFFFFFFF before each poller is
 * made. Ticks are called by hand, except in timerDrivesTheTicks, which relies on the poller's own
 * timer. The expected numbers show the block-36 contents "03A01" coming out as "A01" and "0412345"
 * as "1234".
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"

#include "cards/card_reader_session.h"
#include "cards/contactless_card_poller.h"

#include <QSignalSpy>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

const QString m1 = u"M1卡"_s;

QByteArray cardWithNumber(const QByteArray &block36, const QByteArray &keyA = QByteArray::fromHex("FFFFFFFFFFFF"))
{
    QByteArray card = cardimage::blankMifare(keyA);
    cardimage::setMifareBlock(card, 36, block36);
    return card;
}

// Sets the same key that cardWithNumber uses by default, so a card made with another keyA fails to
// authenticate.
struct OpenMifareReader : test::SimulatedCardReader {
    OpenMifareReader()
    {
        reader.cardKey = u"FFFFFFFFFFFF"_s;
        openCardReader(m1, reader);
    }
};

// Answers a message by letting the next tick come in, as a modal box would.
class ReentrantPrompter : public test::ScriptedPrompter {
public:
    ContactlessCardPoller *poller = nullptr;
    // Calls tick from inside the message, the way a modal box's event loop would let the timer
    // fire. Recursion stops once three entries are recorded.
    void message(const QString &text, const QString &caption, Icon icon) override
    {
        ScriptedPrompter::message(text, caption, icon);
        if (entries.size() < 3) // enough to show boxes piling up, without endless recursion
            poller->tick();
    }
};

} // namespace

class ContactlessCardPollerTest : public QObject {
    Q_OBJECT
private slots:
    void emitsOncePerTick_data();
    void emitsOncePerTick();
    void onlyForMifare();
    void timerDrivesTheTicks();
    void busyTickIsSkipped();
};

void ContactlessCardPollerTest::emitsOncePerTick_data()
{
    QTest::addColumn<QByteArray>("card"); // empty: no card
    QTest::addColumn<bool>("stopAfterFirst");
    QTest::addColumn<int>("emitted"); // after three ticks
    QTest::addColumn<bool>("stillActive");

    // With stopAfterFirst off, a card left on the reader is emitted on each of the three ticks.
    // With it on, the poller goes inactive after one read, and the tick loop exits early.
    QTest::newRow("card left on the reader is read every tick") << cardWithNumber("03A01") << false << 3 << true;
    QTest::newRow("stops after the first read") << cardWithNumber("03A01") << true << 1 << false;
    QTest::newRow("no card") << QByteArray() << true << 0 << true;
    QTest::newRow("blank card") << cardimage::blankMifare() << true << 0 << true;
    QTest::newRow("card with another key")
        << cardWithNumber("03A01", QByteArray::fromHex("0102030405FF")) << true << 0 << true;
}

void ContactlessCardPollerTest::emitsOncePerTick()
{
    QFETCH(QByteArray, card);
    QFETCH(bool, stopAfterFirst);
    QFETCH(int, emitted);
    QFETCH(bool, stillActive);

    OpenMifareReader sim;
    if (!card.isEmpty())
        cardimage::placeMifare(sim.folder(), card);
    test::ScriptedPrompter prompter;
    ContactlessCardPoller poller(sim.reader, m1);
    poller.setOptions(ContactlessReadOptions::silent(), &prompter);
    poller.setStopAfterFirstRead(stopAfterFirst);
    QSignalSpy spy(&poller, &ContactlessCardPoller::cardNumberRead);
    QVERIFY(poller.start());
    for (int i = 0; i < 3 && poller.isActive(); ++i)
        poller.tick();

    QCOMPARE(spy.size(), emitted);
    for (const auto &args : spy)
        QCOMPARE(args.at(0).toString(), u"A01"_s);
    QCOMPARE(poller.isActive(), stillActive);
    QVERIFY(prompter.entries.isEmpty());
}

void ContactlessCardPollerTest::onlyForMifare()
{
    OpenMifareReader sim;
    cardimage::placeMifare(sim.folder(), cardWithNumber("03A01"));
    // Clears the entries made while opening the reader, so the journal check at the end sees only
    // what the poller did.
    sim.clearJournals();
    ContactlessCardPoller poller(sim.reader, u"IC4442"_s);
    QSignalSpy spy(&poller, &ContactlessCardPoller::cardNumberRead);
    // start refuses any card kind other than M1. A tick after that must not touch the contactless
    // reader at all.
    QVERIFY(!poller.start());
    QVERIFY(!poller.isActive());
    poller.tick();
    QCOMPARE(spy.size(), 0);
    QVERIFY(sim.contactless().journal().isEmpty());
}

void ContactlessCardPollerTest::timerDrivesTheTicks()
{
    OpenMifareReader sim;
    cardimage::placeMifare(sim.folder(), cardWithNumber("0412345"));
    ContactlessCardPoller poller(sim.reader, m1);
    QSignalSpy spy(&poller, &ContactlessCardPoller::cardNumberRead);
    QVERIFY(poller.start());
    // Waits one poll interval plus a margin for the poller's own timer to fire. After stop, a
    // further interval must pass with no new emission.
    QVERIFY(spy.wait(ContactlessCardPoller::interval + 500));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toString(), u"1234"_s);
    poller.stop();
    QTest::qWait(ContactlessCardPoller::interval + 200);
    QCOMPARE(spy.size(), 1);
}

// The verification dialog's poll reports a refused authentication; the box
// is modal, and the ticks that come meanwhile must not stack more boxes.
void ContactlessCardPollerTest::busyTickIsSkipped()
{
    OpenMifareReader sim;
    cardimage::placeMifare(sim.folder(), cardWithNumber("03A01", QByteArray::fromHex("0102030405FF")));
    ReentrantPrompter prompter;
    ContactlessCardPoller poller(sim.reader, m1);
    prompter.poller = &poller;
    poller.setOptions(ContactlessReadOptions::verificationPoll(), &prompter);
    poller.start();
    // The wrong key makes this tick show "卡操作错误。". The tick that ReentrantPrompter starts from
    // inside that message must be skipped, so only one entry is recorded. The next tick, made from
    // outside, then adds a second entry.
    poller.tick();
    QCOMPARE(prompter.texts(), QStringList{u"卡操作错误。"_s});
    QCOMPARE(prompter.entries.first().caption, u"提示"_s);
    poller.tick();
    QCOMPARE(prompter.entries.size(), 2);
}

QTEST_GUILESS_MAIN(ContactlessCardPollerTest)
#include "test_contactless_card_poller.moc"
