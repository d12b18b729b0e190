/*
 * Drives PickLists through a scripted prompter against a fresh test database for each of the four
 * pick lists, checking both the prompts shown and the rows left behind. Data-driven rows pair each
 * list with the prompt it must give on an empty name, and each test builds its own environment.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "stock/pick_lists.h"

using namespace hy;
using namespace Qt::StringLiterals;

// Registering PickList with the meta-type system is what lets QTest::addColumn and QFETCH carry it
// as a data column.
Q_DECLARE_METATYPE(hy::PickList)

namespace {

// Reads the list back through PickLists::items and keeps its order, so the comparisons below check
// that order as well as the names.
QStringList names(const QSqlDatabase &db, PickList list)
{
    QStringList out;
    for (const PickItem &i : PickLists::items(db, list))
        out << i.name;
    return out;
}

} // namespace

class PickListsTest : public QObject {
    Q_OBJECT
private slots:
    void addAndDelete_data();
    void addAndDelete();
    void enterInNameBox_data();
    void enterInNameBox();
    void deletingColourLeavesGoodsText();
};

void PickListsTest::addAndDelete_data()
{
    QTest::addColumn<PickList>("list");
    QTest::addColumn<QString>("emptyMessage");
    QTest::newRow("units") << PickList::Units << u"单位不能为空"_s;
    QTest::newRow("brands") << PickList::Brands << u"品牌不能为空"_s;
    QTest::newRow("colours") << PickList::Colours << u"颜色不能为空"_s;
    QTest::newRow("sizes") << PickList::Sizes << u"尺码型号不能为空"_s;
}

void PickListsTest::addAndDelete()
{
    QFETCH(PickList, list);
    QFETCH(QString, emptyMessage);
    test::TestEnv env;
    test::ScriptedPrompter p;

    // An empty name is refused before anything is written: the outcome is false, focus returns to
    // the name field and exactly one information prompt with the list's own message appears.
    const Outcome empty = PickLists::add(env.ctx, p, list, QString());
    QVERIFY(!empty);
    QCOMPARE(empty.focus, PickLists::fieldName());
    QCOMPARE(p.texts(), QStringList{emptyMessage});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
    QCOMPARE(p.entries.first().icon, Icon::Information);
    QVERIFY(names(env.db(), list).isEmpty());

    // Newest first; duplicates and quotes are ordinary names.
    p.clear();
    for (const QString &n : {u"红"_s, u"O'Neil"_s, u"红"_s})
        QVERIFY(PickLists::add(env.ctx, p, list, n));
    QCOMPARE(p.texts(), QStringList(3, u"信息增加成功"_s));
    QCOMPARE(names(env.db(), list), (QStringList{u"红"_s, u"O'Neil"_s, u"红"_s}));

    p.clear();
    const QList<PickItem> items = PickLists::items(env.db(), list);
    // Index 1 is the O'Neil entry whichever end the list is read from, so removing it must leave
    // the two identical names.
    QVERIFY(PickLists::remove(env.ctx, p, list, items.at(1).id));
    QCOMPARE(p.texts(), QStringList{u"信息删除成功"_s});
    QCOMPARE(names(env.db(), list), (QStringList{u"红"_s, u"红"_s}));

    // No current row: nothing happens.
    p.clear();
    QVERIFY(!PickLists::remove(env.ctx, p, list, std::nullopt));
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(names(env.db(), list).size(), 2);
}

void PickListsTest::enterInNameBox_data()
{
    QTest::addColumn<PickList>("list");
    QTest::addColumn<QStringList>("messagesOnEmpty");
    // Units and Brands treat Enter on an empty box like the add button and prompt, while Colours
    // and Sizes return false silently; all four add a non-empty name with the success prompt.
    QTest::newRow("units: as the add button") << PickList::Units << QStringList{u"单位不能为空"_s};
    QTest::newRow("brands: as the add button") << PickList::Brands << QStringList{u"品牌不能为空"_s};
    QTest::newRow("colours: empty box ignored") << PickList::Colours << QStringList{};
    QTest::newRow("sizes: empty box ignored") << PickList::Sizes << QStringList{};
}

void PickListsTest::enterInNameBox()
{
    QFETCH(PickList, list);
    QFETCH(QStringList, messagesOnEmpty);
    test::TestEnv env;
    test::ScriptedPrompter p;
    QVERIFY(!PickLists::enter(env.ctx, p, list, QString()));
    QCOMPARE(p.texts(), messagesOnEmpty);
    QVERIFY(names(env.db(), list).isEmpty());

    p.clear();
    QVERIFY(PickLists::enter(env.ctx, p, list, u"XL"_s));
    QCOMPARE(p.texts(), QStringList{u"信息增加成功"_s});
    QCOMPARE(names(env.db(), list), QStringList{u"XL"_s});
}

void PickListsTest::deletingColourLeavesGoodsText()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    QVERIFY(PickLists::add(env.ctx, p, PickList::Colours, u"藏青"_s));
    // The goods row stores the colour as plain text, so the check after removal shows that
    // deleting a pick list entry leaves existing goods rows unchanged.
    exec(env.db(), u"INSERT INTO spinfo(spmc, spys) VALUES('衬衫', :c)"_s, {{u":c"_s, u"藏青"_s}});
    QVERIFY(PickLists::remove(env.ctx, p, PickList::Colours, PickLists::items(env.db(), PickList::Colours).first().id));
    QVERIFY(names(env.db(), PickList::Colours).isEmpty());
    QCOMPARE(scalar(env.db(), u"SELECT spys FROM spinfo WHERE spmc='衬衫'"_s).toString(), u"藏青"_s);
}

QTEST_GUILESS_MAIN(PickListsTest)
#include "test_pick_lists.moc"
