/*
 * Checks GeneralSettings::load and save against the SysParameters rows. load turns stored strings
 * into a GeneralSettingsValues, falls back to fixed defaults when a row is missing, and creates
 * the nzkl row if it is absent. save refuses conflicting rounding flags, writes each row and
 * confirms through the prompter. The helpers snapshot the whole table so a refused or failed save
 * can be shown to change nothing. changedValues pairs with changedStored to give the exact strings
 * save must produce.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/settings.h"
#include "sales/general_settings.h"

#include <QSqlQuery>

using namespace hy;

namespace {

// Snapshot of every parameter name to value, compared before and after a save to prove the table
// was left untouched.
QMap<QString, QString> allParams(const QSqlDatabase &db)
{
    QMap<QString, QString> out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT PName, PValue FROM SysParameters"));
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toString());
    return out;
}

void dropParam(const QSqlDatabase &db, const QString &name)
{
    exec(db, QStringLiteral("DELETE FROM SysParameters WHERE PName=:n"), {{QStringLiteral(":n"), name}});
}

// Values whose stored form is listed in changedStored. Only roundUp is set, so this set passes the
// rounding check.
GeneralSettingsValues changedValues()
{
    GeneralSettingsValues v;
    v.noCardDiscount = true;
    v.birthdayDays = 3;
    v.expiryDays = 30;
    v.balanceBelow = 9.5;
    v.stockBelow = 2;
    v.openReminders = true;
    v.separateGift = false;
    v.autoCarryOver = true;
    v.roundDown = false;
    v.roundUp = true;
    v.cardKind = QStringLiteral("M1卡");
    return v;
}

// Booleans are stored as "2" for true and "1" for false, except hbje, which holds "1" when
// separateGift is false. Numbers are stored as plain text, e.g. 9.5 as "9.5". The map is static,
// so the begin() and end() taken from separate calls in saveWritesEveryRow belong to the same
// container.
const QMap<QString, QString> &changedStored()
{
    static const QMap<QString, QString> m{
        {QStringLiteral("nzkl"), QStringLiteral("2")},     {QStringLiteral("fedtsrtx"), QStringLiteral("3")},
        {QStringLiteral("fedtkdq"), QStringLiteral("30")}, {QStringLiteral("fedtkye"), QStringLiteral("9.5")},
        {QStringLiteral("fedtkctx"), QStringLiteral("2")}, {QStringLiteral("fedttcck"), QStringLiteral("2")},
        {QStringLiteral("hbje"), QStringLiteral("1")},     {QStringLiteral("fedtzdjz"), QStringLiteral("2")},
        {QStringLiteral("fedttwqz"), QStringLiteral("1")}, {QStringLiteral("fedtjwqz"), QStringLiteral("2")},
        {QStringLiteral("setklx"), QStringLiteral("M1卡")}};
    return m;
}

} // namespace

class GeneralSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void bothRoundingOptionsAreRefused();
    void loadCreatesMissingNoDiscountRow();
    void loadShowsStoredOrDefault_data();
    void loadShowsStoredOrDefault();
    void saveWritesEveryRow_data();
    void saveWritesEveryRow();
    void failedSaveKeepsEverything();
};

// Setting both rounding flags must be refused before any write, with a single informational
// prompt.
void GeneralSettingsTest::bothRoundingOptionsAreRefused()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const auto before = allParams(env.db());
    GeneralSettingsValues v = changedValues();
    v.roundDown = true;
    v.roundUp = true;
    const Outcome out = GeneralSettings::save(env.ctx, p, v);
    QVERIFY(!out);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("只能选择一种取整方式")});
    QCOMPARE(p.entries.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(p.entries.first().icon, Icon::Information);
    QCOMPARE(allParams(env.db()), before);
}

void GeneralSettingsTest::loadCreatesMissingNoDiscountRow()
{
    test::TestEnv env;
    // With the nzkl row gone, load must report noCardDiscount as false and also insert the row
    // with "1".
    dropParam(env.db(), QStringLiteral("nzkl"));
    const GeneralSettingsValues v = GeneralSettings::load(env.db());
    QVERIFY(!v.noCardDiscount);
    bool found = false;
    QCOMPARE(settings::sysParam(env.db(), QStringLiteral("nzkl"), &found), QStringLiteral("1"));
    QVERIFY(found);

    // An existing row is read, not overwritten.
    settings::setSysParam(env.db(), QStringLiteral("nzkl"), QStringLiteral("2"));
    // A stored "2" reads as true.
    QVERIFY(GeneralSettings::load(env.db()).noCardDiscount);
    QCOMPARE(settings::sysParam(env.db(), QStringLiteral("nzkl")), QStringLiteral("2"));
}

// A null value means the row is missing. `field` names the value checked.
void GeneralSettingsTest::loadShowsStoredOrDefault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // Missing rows give the defaults: 7 birthday days, 10 expiry days, 10.0 for both low balance
    // and low stock, and a null card kind.
    QTest::newRow("birthday days missing") << "fedtsrtx" << QString() << "birthdayDays" << QVariant(7);
    QTest::newRow("birthday days stored") << "fedtsrtx"
                                          << "3"
                                          << "birthdayDays" << QVariant(3);
    QTest::newRow("expiry days missing") << "fedtkdq" << QString() << "expiryDays" << QVariant(10);
    QTest::newRow("low balance missing") << "fedtkye" << QString() << "balanceBelow" << QVariant(10.0);
    QTest::newRow("low balance stored") << "fedtkye"
                                        << "9.5"
                                        << "balanceBelow" << QVariant(9.5);
    QTest::newRow("low stock missing") << "fedtkctx" << QString() << "stockBelow" << QVariant(10.0);
    // separateGift follows hbje inversely: "1" gives false, while "0" and a missing row both give
    // true.
    QTest::newRow("separate gift 1") << "hbje"
                                     << "1"
                                     << "separateGift" << QVariant(false);
    QTest::newRow("separate gift other") << "hbje"
                                         << "0"
                                         << "separateGift" << QVariant(true);
    QTest::newRow("separate gift missing") << "hbje" << QString() << "separateGift" << QVariant(true);
    // In the rows below, "2" reads as true for openReminders, roundDown and roundUp, while a
    // missing row or "0" reads as false.
    QTest::newRow("reminders 2") << "fedttcck"
                                 << "2"
                                 << "openReminders" << QVariant(true);
    QTest::newRow("reminders missing") << "fedttcck" << QString() << "openReminders" << QVariant(false);
    QTest::newRow("carry-over missing") << "fedtzdjz" << QString() << "autoCarryOver" << QVariant(false);
    QTest::newRow("round down 2") << "fedttwqz"
                                  << "2"
                                  << "roundDown" << QVariant(true);
    QTest::newRow("round down other") << "fedttwqz"
                                      << "0"
                                      << "roundDown" << QVariant(false);
    QTest::newRow("round up 2") << "fedtjwqz"
                                << "2"
                                << "roundUp" << QVariant(true);
    QTest::newRow("card kind") << "setklx"
                               << "IC4442"
                               << "cardKind" << QVariant(QStringLiteral("IC4442"));
    QTest::newRow("card kind missing") << "setklx" << QString() << "cardKind" << QVariant(QString());
}

void GeneralSettingsTest::loadShowsStoredOrDefault()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    test::TestEnv env;
    // A null stored value drops the row. Any other string is written as the row's value.
    if (stored.isNull())
        dropParam(env.db(), name);
    else
        settings::setSysParam(env.db(), name, stored);
    const GeneralSettingsValues v = GeneralSettings::load(env.db());
    // Maps each field name to its loaded value, so one data table can check fields of different
    // types through QVariant.
    const QMap<QString, QVariant> shown{{QStringLiteral("birthdayDays"), v.birthdayDays},
                                        {QStringLiteral("expiryDays"), v.expiryDays},
                                        {QStringLiteral("balanceBelow"), v.balanceBelow},
                                        {QStringLiteral("stockBelow"), v.stockBelow},
                                        {QStringLiteral("separateGift"), v.separateGift},
                                        {QStringLiteral("openReminders"), v.openReminders},
                                        {QStringLiteral("autoCarryOver"), v.autoCarryOver},
                                        {QStringLiteral("roundDown"), v.roundDown},
                                        {QStringLiteral("roundUp"), v.roundUp},
                                        {QStringLiteral("cardKind"), v.cardKind}};
    // Guards against a misspelled field column, which would otherwise be compared as an empty
    // QVariant.
    QVERIFY(shown.contains(field));
    QCOMPARE(shown.value(field), expected);
}

void GeneralSettingsTest::saveWritesEveryRow_data()
{
    QTest::addColumn<bool>("rowsMissing");
    QTest::newRow("rows present") << false;
    // Rows that are missing are created rather than reported as saved.
    QTest::newRow("rows missing") << true;
}

void GeneralSettingsTest::saveWritesEveryRow()
{
    QFETCH(bool, rowsMissing);
    test::TestEnv env;
    // Drops all eleven rows listed in changedStored, so save must insert each one rather than
    // update it.
    if (rowsMissing) {
        for (const QString &name : changedStored().keys())
            dropParam(env.db(), name);
    }
    test::ScriptedPrompter p;
    QVERIFY(GeneralSettings::save(env.ctx, p, changedValues()));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("修改信息成功.")});
    const auto after = allParams(env.db());
    // Each changed row must hold exactly its expected string, whether it was updated or newly
    // inserted.
    for (auto it = changedStored().begin(); it != changedStored().end(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    // save also leaves ysb as "0". That row is not in changedStored and is never dropped here.
    QCOMPARE(after.value(QStringLiteral("ysb")), QStringLiteral("0"));
}

void GeneralSettingsTest::failedSaveKeepsEverything()
{
    test::TestEnv env;
    const auto before = allParams(env.db());
    // The card kind is written late in the save; its failure must undo the rows written before it.
    test::failWrites(env.db(), QStringLiteral("SysParameters"), QStringLiteral("UPDATE"), QStringLiteral("disk full"),
                     QStringLiteral("NEW.PName='setklx'"));
    test::ScriptedPrompter p;
    // The failure comes back only as a false Outcome, because the prompter records nothing. The
    // table still matches the snapshot, so the updates made before the setklx write were undone
    // together.
    QVERIFY(!GeneralSettings::save(env.ctx, p, changedValues()));
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(allParams(env.db()), before);
}

QTEST_GUILESS_MAIN(GeneralSettingsTest)
#include "test_general_settings.moc"
