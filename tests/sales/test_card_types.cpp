/*
 * Exercises the card type editor's load, save, remove and list helpers, each case against a fresh
 * TestEnv database. Every case seeds RebateInfo and CardInfo rows through the local helpers or raw
 * SQL. It then drives the cardtypes functions with a ScriptedPrompter, which records each message
 * shown and supplies scripted yes/no answers. Assertions check both the returned Outcome or flag
 * and the rows left in RebateInfo and OpLog. A refused save must therefore leave neither a card
 * type row nor a log row, and a failed save may leave only its failure log row. Modify saves are
 * passed the name that load reported.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "sales/card_types.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Inserts a card type with sd and sdlx fixed at 1 and returns its key as max(CardType). That key
// is only the new row's while no row with a larger key exists. The default rebate of 90 differs
// from the blank form's 100, so a seeded type is never mistaken for one built from defaults.
int addType(const QSqlDatabase &db, const QString &name, double rebate = 90)
{
    exec(db, QStringLiteral("INSERT INTO RebateInfo(TypeName,Rebate,sd,sdlx) VALUES(:n,:r,1,1)"),
         {{QStringLiteral(":n"), name}, {QStringLiteral(":r"), rebate}});
    return scalar(db, QStringLiteral("SELECT max(CardType) FROM RebateInfo")).toInt();
}

// Runs a scalar query and reads it as an integer; every caller uses it for count(*) checks.
int count(const QSqlDatabase &db, const QString &sql)
{
    return scalar(db, sql).toInt();
}

// Builds a form that passes every validation whenever its name is free. rebate and rebateText are
// kept in step at 85, because the log text checked elsewhere is built from rebateText.
CardTypeForm validForm(const QString &name)
{
    CardTypeForm f;
    f.name = name;
    f.rebate = 85;
    f.rebateText = QStringLiteral("85");
    return f;
}

} // namespace

// Lets EditMode be stored in a QTest data column.
Q_DECLARE_METATYPE(EditMode)

class CardTypesTest : public QObject {
    Q_OBJECT
private slots:
    void saveRefusals_data();
    void saveRefusals();
    void addStoresEveryFieldTrimmedAndLogs();
    void addFailureRollsBackAndLogsFailure();
    void modifyKeepingItsNameSkipsTheExistenceCheck();
    void deleteRefusedWhileCardsUseTheType_data();
    void deleteRefusedWhileCardsUseTheType();
    void deleteRemovesTypeAndLogs();
    void newTypeDefaults();
    void listShowsValidityAndFooter();
};

// Each row breaks one validation and names the message and focus field expected. The rows also fix
// the order of the checks. Row one breaks points rule, days and carry-over together, and only the
// points rule message appears, with days left at -5. Row two clears the points rule, so the days
// message wins. Its daysAfter of 0 shows that save writes 0 back into the form's validDays when
// refusing.
void CardTypesTest::saveRefusals_data()
{
    QTest::addColumn<EditMode>("mode");
    QTest::addColumn<double>("pointsRule");
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("carryOver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("daysAfter");

    const auto add = EditMode::Add;
    const auto mod = EditMode::Modify;
    const QString name = CardTypeForm::nameField();
    // Existing types: "金卡" (modified in the Modify rows) and "银卡".
    QTest::newRow("points rule first") << add << -1.0 << -5 << -1.0 << QString() << u"积分规则不能小于零"_s
                                       << CardTypeForm::pointsRuleField() << -5;
    QTest::newRow("days before carry-over, reset to 0")
        << add << 0.0 << -5 << -1.0 << QString() << u"使用天数不能小于零"_s << CardTypeForm::validDaysField() << 0;
    QTest::newRow("carry-over before name")
        << mod << 0.0 << 0 << -0.5 << QString() << u"结转规则不能小于零"_s << CardTypeForm::carryOverRuleField() << 0;
    // Add and Modify word the empty-name message differently. Every duplicate and blank row below
    // also keeps the earlier checks passing, with all numbers at 0.
    QTest::newRow("empty name, add") << add << 0.0 << 0 << 0.0 << QString() << u"请输入卡类型名称."_s << name << 0;
    QTest::newRow("empty name, modify") << mod << 0.0 << 0 << 0.0 << QString() << u"请输入卡类型名."_s << name << 0;
    QTest::newRow("blank name") << add << 0.0 << 0 << 0.0 << u"   "_s << u"请输入卡类型名称."_s << name << 0;
    // Names are trimmed before the existence check, so " 银卡  " clashes with the stored "银卡" just
    // as the bare name does. Add and Modify again use different wording.
    QTest::newRow("duplicate, add") << add << 0.0 << 0 << 0.0 << u"银卡"_s << u"卡类型已经存在,请重新输入."_s << name
                                    << 0;
    QTest::newRow("duplicate but for blanks, add")
        << add << 0.0 << 0 << 0.0 << u" 银卡  "_s << u"卡类型已经存在,请重新输入."_s << name << 0;
    QTest::newRow("duplicate, modify") << mod << 0.0 << 0 << 0.0 << u"银卡"_s << u"该卡类型已经存在,请确认。"_s << name
                                       << 0;
    QTest::newRow("duplicate but for blanks, modify")
        << mod << 0.0 << 0 << 0.0 << u"银卡 "_s << u"该卡类型已经存在,请确认。"_s << name << 0;
}

// Seeds two types, then loads either the gold type (Modify rows) or a blank form (key -1, Add
// rows) and overwrites the fields under test. Save must refuse with exactly one Information
// message captioned 系统提示. The counts afterwards confirm that no row was added, that the gold row
// kept its name and that nothing reached OpLog.
void CardTypesTest::saveRefusals()
{
    QFETCH(EditMode, mode);
    QFETCH(double, pointsRule);
    QFETCH(int, days);
    QFETCH(double, carryOver);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(int, daysAfter);

    test::TestEnv env;
    const int gold = addType(env.db(), QStringLiteral("金卡"));
    addType(env.db(), QStringLiteral("银卡"));
    QString loaded;
    // loaded receives the stored name. save gets it back so that, in Modify, it can tell a kept
    // name from a rename.
    CardTypeForm form = cardtypes::load(env.db(), mode == EditMode::Modify ? gold : -1, &loaded);
    form.name = name;
    form.pointsRule = pointsRule;
    form.validDays = days;
    form.carryOverRule = carryOver;

    test::ScriptedPrompter p;
    const Outcome out = cardtypes::save(env.ctx, p, mode, mode == EditMode::Modify ? gold : -1, form, loaded);
    QVERIFY(!out.ok);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
    QCOMPARE(p.entries.first().icon, Icon::Information);
    // Only the negative-days row ends with a value different from the one set. save takes the form
    // by reference and resets the days there.
    QCOMPARE(form.validDays, daysAfter);
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM RebateInfo")), 2);
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM RebateInfo WHERE TypeName='金卡'")), 1);
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM OpLog")), 0);
}

// Fills every field, saves as a new type, then reads the row back as raw columns and again through
// load. This covers the field-to-column mapping in both directions.
void CardTypesTest::addStoresEveryFieldTrimmedAndLogs()
{
    test::TestEnv env;
    CardTypeForm f = cardtypes::load(env.db(), -1);
    // The surrounding blanks must be trimmed in TypeName. The log description below still shows
    // the name as typed.
    f.name = QStringLiteral("  白金卡 ");
    // The embedded single quote must come back unchanged through load.
    f.description = QStringLiteral("备注'引号");
    f.rebate = 88.5;
    f.rebateText = QStringLiteral("88.5");
    f.validDays = 365;
    f.pointsRule = 10;
    f.carryOverRule = 100;
    f.presetAmount = 500;
    f.giftAmount = 50;
    f.giftPoints = 20;
    f.deposit = 10;
    f.timeLimited = true;
    f.weekly = true;
    f.from = QTime(9, 0, 0);
    f.to = QTime(21, 30, 5);
    f.weekdays = {true, false, false, false, false, true, true};

    test::ScriptedPrompter p;
    QVERIFY(cardtypes::save(env.ctx, p, EditMode::Add, -1, f, QString()).ok);
    QCOMPARE(p.texts(), QStringList{u"增加卡类型成功."_s});

    QSqlQuery q = exec(env.db(), QStringLiteral("SELECT CardType,TypeName,sd,sdlx,time1,sdnr1,sdnr2 FROM RebateInfo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), u"白金卡"_s);
    // With timeLimited and weekly both set, sd is expected to be 2 and sdlx 3. For this weekday
    // pattern, sdnr1 and sdnr2 are expected to be 2 and 1. load must turn these columns back into
    // the flags and weekdays compared further down.
    QCOMPARE(q.value(2).toInt(), 2);
    QCOMPARE(q.value(3).toInt(), 3);
    // from is stored in time1 as HH:mm:ss text.
    QCOMPARE(q.value(4).toString(), u"09:00:00"_s);
    QCOMPARE(q.value(5).toInt(), 2);
    QCOMPARE(q.value(6).toInt(), 1);

    QString loaded;
    const CardTypeForm back = cardtypes::load(env.db(), q.value(0).toInt(), &loaded);
    QCOMPARE(loaded, u"白金卡"_s);
    QCOMPARE(back.description, f.description);
    QCOMPARE(back.rebate, 88.5);
    QCOMPARE(back.validDays, 365);
    QCOMPARE(back.pointsRule, 10.0);
    QCOMPARE(back.carryOverRule, 100.0);
    QCOMPARE(back.presetAmount, 500.0);
    QCOMPARE(back.giftAmount, 50.0);
    QCOMPARE(back.giftPoints, 20.0);
    QCOMPARE(back.deposit, 10.0);
    QVERIFY(back.timeLimited && back.weekly && !back.daily);
    QCOMPARE(back.from, f.from);
    QCOMPARE(back.to, f.to);
    QVERIFY(back.weekdays == f.weekdays);

    // Exactly one OpLog row is expected. It carries the context's user 9999 and purview 4020, and
    // its description uses the untrimmed name and rebateText 88.5.
    QSqlQuery log = exec(env.db(), QStringLiteral("SELECT UserID,PurviewID,Result,Description FROM OpLog"));
    QVERIFY(log.next());
    QCOMPARE(log.value(0).toString(), u"9999"_s);
    QCOMPARE(log.value(1).toInt(), 4020);
    QCOMPARE(log.value(2).toString(), u"成功"_s);
    QCOMPARE(log.value(3).toString(), u"新增卡类型成功.卡类型名[  白金卡 ],卡折扣[88.5]"_s);
    QVERIFY(!log.next());
}

// Covers two failing adds, and each one must report a single Error message and keep a failure log
// row.
void CardTypesTest::addFailureRollsBackAndLogsFailure()
{
    test::TestEnv env;
    // The insert goes through; its success log row then fails, so the row
    // must go with the rollback while the failure row is kept.
    test::failWrites(env.db(), QStringLiteral("OpLog"), QStringLiteral("INSERT"), QStringLiteral("disk full"),
                     QStringLiteral("NEW.Result='成功'"));
    CardTypeForm f = validForm(QStringLiteral("金卡"));
    test::ScriptedPrompter p;
    QVERIFY(!cardtypes::save(env.ctx, p, EditMode::Add, -1, f, QString()).ok);
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].text, u"增加卡类型失败。"_s);
    // The failure message uses the caption 提示 and an Error icon, unlike the validation messages,
    // which use 系统提示 and Information.
    QCOMPARE(p.entries[0].caption, u"提示"_s);
    QCOMPARE(p.entries[0].icon, Icon::Error);
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM RebateInfo")), 0);
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT Result||'|'||PurviewID||'|'||Description FROM OpLog")).toString(),
             u"失败|4020|新增卡类型失败.卡类型名[金卡],卡折扣[85]"_s);

    // A missing table fails the same way.
    test::allowWrites(env.db(), QStringLiteral("OpLog"), QStringLiteral("INSERT"));
    // Swapping in a RebateInfo with only two columns makes the insert itself fail. The expected
    // count of 2 includes the failure row kept from the first half.
    exec(env.db(), QStringLiteral("ALTER TABLE RebateInfo RENAME TO RebateInfoGone"));
    exec(env.db(), QStringLiteral("CREATE TABLE RebateInfo (CardType INTEGER PRIMARY KEY, TypeName TEXT)"));
    p.clear();
    QVERIFY(!cardtypes::save(env.ctx, p, EditMode::Add, -1, f, QString()).ok);
    QCOMPARE(p.texts(), QStringList{u"增加卡类型失败。"_s});
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM OpLog WHERE Result='失败'")), 2);
}

// Seeds two rows whose names differ only by a trailing blank. Editing the first to the padded name
// must succeed, because the trimmed name equals the loaded one and no existence check runs. If it
// did run, the other row would clash.
void CardTypesTest::modifyKeepingItsNameSkipsTheExistenceCheck()
{
    test::TestEnv env;
    const int key = addType(env.db(), QStringLiteral("金卡"));
    // A second row of the same name, as older data may hold.
    addType(env.db(), QStringLiteral("金卡 "));
    QString loaded;
    CardTypeForm f = cardtypes::load(env.db(), key, &loaded);
    f.name = QStringLiteral("金卡 ");
    f.rebate = 70;
    f.rebateText = QStringLiteral("70");
    test::ScriptedPrompter p;
    QVERIFY(cardtypes::save(env.ctx, p, EditMode::Modify, key, f, loaded).ok);
    QCOMPARE(p.texts(), QStringList{u"修改卡类型成功."_s});
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT Rebate FROM RebateInfo WHERE CardType=:k"), {{u":k"_s, key}})
                 .toDouble(),
             70.0);
    // The log keeps the name exactly as typed, trailing blank included, with the rebate text 70.
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT Result||'|'||PurviewID||'|'||Description FROM OpLog")).toString(),
             u"成功|4020|修改卡类型成功.卡类型名[金卡 ],卡折扣[70]"_s);

    // Renaming to a free name goes through and stores it trimmed.
    f.name = QStringLiteral(" 钻石卡");
    p.clear();
    // loaded still holds the original name, so this save is a rename. The existence check runs and
    // finds no clash for the trimmed name.
    QVERIFY(cardtypes::save(env.ctx, p, EditMode::Modify, key, f, loaded).ok);
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT TypeName FROM RebateInfo WHERE CardType=:k"), {{u":k"_s, key}})
                 .toString(),
             u"钻石卡"_s);
}

// One row per card state. Each state must block deletion, not only cards in use.
void CardTypesTest::deleteRefusedWhileCardsUseTheType_data()
{
    QTest::addColumn<QString>("state");
    for (const char *s : {"正使用", "已挂失", "已退卡", "已过期"})
        QTest::newRow(s) << QString::fromUtf8(s);
}

// The prompter answers yes to the confirmation, so the refusal comes from the card check that
// follows. It appears as a second message, and no row is deleted or logged.
void CardTypesTest::deleteRefusedWhileCardsUseTheType()
{
    QFETCH(QString, state);
    test::TestEnv env;
    const int key = addType(env.db(), QStringLiteral("金卡"));
    exec(env.db(), QStringLiteral("INSERT INTO CardInfo(CardID,CardType,CardState) VALUES('1001',:t,:s)"),
         {{u":t"_s, key}, {u":s"_s, state}});
    test::ScriptedPrompter p;
    p.answers = {true};
    QVERIFY(!cardtypes::remove(env.ctx, p, key));
    QCOMPARE(p.texts(), (QStringList{u"是否删除卡类型名为<金卡>的信息?"_s, u"此类型下已有会员卡，不能删除卡类型"_s}));
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM RebateInfo")), 1);
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM OpLog")), 0);
}

// A card on another type must not block this one. Answering no leaves both rows. Answering yes
// shows only the confirmation, deletes only the chosen type and logs it with the type's name.
void CardTypesTest::deleteRemovesTypeAndLogs()
{
    test::TestEnv env;
    const int key = addType(env.db(), QStringLiteral("金卡"));
    const int other = addType(env.db(), QStringLiteral("银卡"));
    exec(env.db(), QStringLiteral("INSERT INTO CardInfo(CardID,CardType,CardState) VALUES('1001',:t,'正使用')"),
         {{u":t"_s, other}});

    test::ScriptedPrompter p;
    p.answers = {false};
    QVERIFY(!cardtypes::remove(env.ctx, p, key));
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM RebateInfo")), 2);

    p.clear();
    p.answers = {true};
    QVERIFY(cardtypes::remove(env.ctx, p, key));
    QCOMPARE(p.texts(), QStringList{u"是否删除卡类型名为<金卡>的信息?"_s});
    // The confirmation is asked with No as its default button.
    QVERIFY(p.entries[0].defaultNo);
    QCOMPARE(count(env.db(), QStringLiteral("SELECT count(*) FROM RebateInfo")), 1);
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT Result||'|'||PurviewID||'|'||Description FROM OpLog")).toString(),
             u"成功|4020|删除卡类型成功.卡类型名[金卡]"_s);
}

// A key of -1 empties the loaded-name output even when it already held text. It also fills fixed
// defaults: rebate 100 with text "100", no validity days, no time limits and no weekdays. The from
// and to times are pinned to the exact values load sets.
void CardTypesTest::newTypeDefaults()
{
    test::TestEnv env;
    QString loaded = QStringLiteral("x");
    const CardTypeForm f = cardtypes::load(env.db(), -1, &loaded);
    QVERIFY(loaded.isEmpty());
    QVERIFY(f.name.isEmpty());
    QCOMPARE(f.rebate, 100.0);
    QCOMPARE(f.rebateText, u"100"_s);
    QCOMPARE(f.validDays, 0);
    QVERIFY(!f.timeLimited && !f.daily && !f.weekly);
    QCOMPARE(f.from, QTime(8, 21, 37));
    QCOMPARE(f.to, QTime(8, 22, 29));
    QVERIFY(f.weekdays == (std::array<bool, 7>{}));
}

// Lists two types through QueryTableModel with the columns from listColumns. The validity column
// shows FeeTotal 0 as permanent use and 365 as a day count. The footer shows 汇总 under column 0
// and, under column 1, the rebatenumSum passed to listColumns, which is 5 for these rows.
void CardTypesTest::listShowsValidityAndFooter()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, QStringLiteral("INSERT INTO RebateInfo(TypeName,FeeTotal,sd) VALUES('永久卡',0,1)"));
    exec(db, QStringLiteral("INSERT INTO RebateInfo(TypeName,FeeTotal,sd,rebatenum) VALUES('年卡',365,2,4)"));
    QueryTableModel model;
    model.setColumns(cardtypes::listColumns(cardtypes::rebatenumSum(db)));
    model.setQuery(db, cardtypes::listSql());
    model.select();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"有效天数"_s);
    QCOMPARE(model.index(0, 1).data().toString(), u"永久使用"_s);
    QCOMPARE(model.index(1, 1).data().toString(), u"365天"_s);
    QCOMPARE(model.footerText(0), u"汇总"_s);
    QCOMPARE(model.footerText(1), u"5"_s);
    // timeLimitText turns the sd values 1 and 2 into their two display words.
    QCOMPARE(cardtypes::timeLimitText(1), u"无"_s);
    QCOMPARE(cardtypes::timeLimitText(2), u"有"_s);
}

QTEST_GUILESS_MAIN(CardTypesTest)
#include "test_card_types.moc"
