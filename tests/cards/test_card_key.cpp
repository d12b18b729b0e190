/*
 * Checks how a card key is checked and stored. keyLength runs saveCardKey in a fresh test
 * environment for each data row. On success it checks the scrambled value kept under KOPTYPE; on
 * refusal it checks the single prompt and that the setting is unchanged. The second test saves a
 * key and applies it with useCardKey to the context and an opened simulated reader. It then loads
 * settings into a new AppContext to show the key is read back at the next start.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/card_key.h"
#include "cards/card_reader_session.h"
#include "core/settings.h"

using namespace hy;
using namespace Qt::StringLiterals;

class CardKeyTest : public QObject {
    Q_OBJECT
private slots:
    void keyLength_data();
    void keyLength();
    void savedKeyIsUsedAtOnceAndAtTheNextStart();
};

void CardKeyTest::keyLength_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");

    // The spaces around the key are trimmed before the length check, so six characters remain and
    // no prompt appears.
    QTest::newRow("4442, 6") << u"IC4442"_s << u" A1B2C3 "_s << QString() << QString();
    QTest::newRow("4442, 5") << u"IC4442"_s << u"A1B2C"_s << u"卡密码长度只能是6位，"_s << u"系统提示"_s;
    QTest::newRow("4442, 7") << u"IC4442"_s << u"A1B2C3D"_s << u"卡密码长度只能是6位，"_s << u"系统提示"_s;
    // The characters are not tested: the card libraries take the key as hex text.
    QTest::newRow("M1, 12 non-hex") << u"M1卡"_s << u"zzzzzzzzzzzz"_s << QString() << QString();
    QTest::newRow("M1, 11") << u"M1卡"_s << u"FFFFFFFFFFF"_s << u"卡密码长度不对,只能是12位，"_s << u"提示"_s;
}

void CardKeyTest::keyLength()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    test::TestEnv env;
    bool found = false;
    // Reads KOPTYPE and whether it exists before the call, so a refused save can be shown to leave
    // both exactly as they were.
    const QString before = settings::sysParam(env.db(), u"KOPTYPE"_s, &found);
    test::ScriptedPrompter p;
    const Outcome out = saveCardKey(env.ctx, p, {kind, key});
    QCOMPARE(out.ok, message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(p.entries.isEmpty());
        const QString stored = settings::sysParam(env.db(), u"KOPTYPE"_s, &found);
        QVERIFY(found);
        // The stored text must differ from the typed key yet unscramble back to it, so the key is
        // never kept in plain form.
        QVERIFY(stored != key.trimmed());
        QCOMPARE(settings::unscrambleKey(stored), key.trimmed());
    } else {
        QCOMPARE(p.texts(), QStringList{message});
        QCOMPARE(p.entries.first().caption, caption);
        // A refusal also names a field to focus, even though only a message is scripted here.
        QVERIFY(!out.focus.isEmpty());
        bool after = false;
        QCOMPARE(settings::sysParam(env.db(), u"KOPTYPE"_s, &after), before);
        QCOMPARE(after, found);
    }
}

void CardKeyTest::savedKeyIsUsedAtOnceAndAtTheNextStart()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE SysParameters SET PValue='M1卡' WHERE PName='setklx'"_s);
    // An empty string from LoadSettings means it loaded without error; with kind M1 and no saved
    // key, the context starts with twelve F characters.
    QCOMPARE(LoadSettings(env.ctx), QString());
    QCOMPARE(env.ctx.cardKey, u"FFFFFFFFFFFF"_s);

    test::SimulatedCardReader sim;
    env.ctx.setReader(sim.shared);
    sim.reader.cardKey = env.ctx.cardKey;
    // The reader is opened first so that useCardKey finds an open contactless reader to load into;
    // clearing the journals leaves only the calls made by the key change.
    openCardReader(env.ctx.cardKind, sim.reader);
    sim.clearJournals();

    test::ScriptedPrompter p;
    QVERIFY(saveCardKey(env.ctx, p, {env.ctx.cardKind, u"A0A1A2A3A4A5 "_s}).ok);
    useCardKey(env.ctx, u"A0A1A2A3A4A5 "_s);
    QCOMPARE(env.ctx.cardKey, u"A0A1A2A3A4A5"_s);
    QCOMPARE(sim.reader.cardKey, u"A0A1A2A3A4A5"_s);
    // The open contactless reader holds the new key for the number sector.
    QCOMPARE(sim.contactless().journal(), QStringList{u"loadKeyHex(0,9)"_s});

    // The next start reads it back.
    AppContext next;
    // A new AppContext that loads settings shows the key was stored in the database and not only
    // held in env.ctx.
    QCOMPARE(LoadSettings(next), QString());
    QCOMPARE(next.cardKey, u"A0A1A2A3A4A5"_s);
}

QTEST_MAIN(CardKeyTest)
#include "test_card_key.moc"
