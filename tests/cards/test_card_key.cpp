#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "app/settings.h"
#include "cards/card_key.h"
#include "cards/card_reader_session.h"

using namespace hy;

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

    QTest::newRow("4442, 6") << u"IC4442"_qs << u" A1B2C3 "_qs << QString() << QString();
    QTest::newRow("4442, 5") << u"IC4442"_qs << u"A1B2C"_qs << u"卡密码长度只能是6位，"_qs << u"系统提示"_qs;
    QTest::newRow("4442, 7") << u"IC4442"_qs << u"A1B2C3D"_qs << u"卡密码长度只能是6位，"_qs << u"系统提示"_qs;
    // The characters are not tested: the card libraries take the key as hex text.
    QTest::newRow("M1, 12 non-hex") << u"M1卡"_qs << u"zzzzzzzzzzzz"_qs << QString() << QString();
    QTest::newRow("M1, 11") << u"M1卡"_qs << u"FFFFFFFFFFF"_qs << u"卡密码长度不对,只能是12位，"_qs << u"提示"_qs;
}

void CardKeyTest::keyLength()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    test::TestEnv env;
    bool found = false;
    const QString before = settings::sysParam(env.db(), u"KOPTYPE"_qs, &found);
    test::ScriptedPrompter p;
    const Outcome out = saveCardKey(env.ctx, p, {kind, key});
    QCOMPARE(out.ok, message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(p.entries.isEmpty());
        const QString stored = settings::sysParam(env.db(), u"KOPTYPE"_qs, &found);
        QVERIFY(found);
        QVERIFY(stored != key.trimmed());
        QCOMPARE(settings::unscrambleKey(stored), key.trimmed());
    } else {
        QCOMPARE(p.texts(), QStringList{message});
        QCOMPARE(p.entries.first().caption, caption);
        QVERIFY(!out.focus.isEmpty());
        bool after = false;
        QCOMPARE(settings::sysParam(env.db(), u"KOPTYPE"_qs, &after), before);
        QCOMPARE(after, found);
    }
}

void CardKeyTest::savedKeyIsUsedAtOnceAndAtTheNextStart()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE SysParameters SET PValue='M1卡' WHERE PName='setklx'"_qs);
    QCOMPARE(LoadSettings(env.ctx), QString());
    QCOMPARE(env.ctx.cardKey, u"FFFFFFFFFFFF"_qs);

    test::SimulatedCardReader sim;
    sim.reader.cardKey = env.ctx.cardKey;
    openCardReader(env.ctx.cardKind, sim.reader);
    sim.clearJournals();

    test::ScriptedPrompter p;
    QVERIFY(saveCardKey(env.ctx, p, {env.ctx.cardKind, u"A0A1A2A3A4A5 "_qs}).ok);
    useCardKey(env.ctx, sim.reader, u"A0A1A2A3A4A5 "_qs);
    QCOMPARE(env.ctx.cardKey, u"A0A1A2A3A4A5"_qs);
    QCOMPARE(sim.reader.cardKey, u"A0A1A2A3A4A5"_qs);
    // The open contactless reader holds the new key for the number sector.
    QCOMPARE(sim.contactless().journal(), QStringList{u"loadKeyHex(0,9)"_qs});

    // The next start reads it back.
    AppContext next;
    QCOMPARE(LoadSettings(next), QString());
    QCOMPARE(next.cardKey, u"A0A1A2A3A4A5"_qs);
}

QTEST_MAIN(CardKeyTest)
#include "test_card_key.moc"
