/*
 * Exercises the receipt and return operations of hy::movement against a fresh test database. Lines
 * are first saved as pending jhdls rows through saveLine; confirm then changes spinfo.kc and
 * writes jhd rows, while cancelPending discards them. Each kind keeps its own pending lines, so
 * one kind's confirm or cancel leaves the other's alone. A scripted prompter records every message
 * and the newest OpLog row shows what was logged.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "goods_fixture.h"
#include "stock/stock_movements.h"

#include <QSqlQuery>

using namespace hy;
using namespace hy::movement;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

// Reads the stored kc of one goods row; pending lines are expected to leave it alone until
// confirm.
double stockOf(const QSqlDatabase &db, int id)
{
    return scalar(db, QStringLiteral("SELECT kc FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), id}}).toDouble();
}

// Adds a pending line through the dialog's operation.
Outcome addLine(TestEnv &env, ScriptedPrompter &p, Kind kind, int goodsId, double quantity, double price = 10)
{
    LineInput in;
    in.kind = kind;
    in.mode = LineMode::NewLine;
    // loadNewLine is dereferenced unchecked, so goodsId must name an existing goods row; quantity
    // and price then overwrite what it loaded, with price defaulting to 10.
    in.line = *loadNewLine(env.db(), goodsId);
    in.line.quantity = quantity;
    in.line.price = price;
    return saveLine(env.ctx, p, in);
}

QStringList lastLog(const QSqlDatabase &db)
{
    // Newest log entry by ID as purview id, result and description; an empty list means nothing
    // has been logged yet.
    QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID DESC LIMIT 1"));
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace

class TestStockMovements : public QObject {
    Q_OBJECT
private slots:
    void receiptsBookStockAndHistory();
    void returnQuantities_data();
    void returnQuantities();
    void failedConfirmationKeepsEverything();
    void editingALine();
    void searches();
    void nothingPending();
};

void TestStockMovements::receiptsBookStockAndHistory()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int shirt = test::addGoodsRow(db, {.code = QStringLiteral("C1"), .quantity = 4});
    // Stock starts at 4; two receipt lines of 3 and 2 at 12.5 are now pending, each logging a
    // success entry under 4002.
    QVERIFY(addLine(env, p, Kind::Receipt, shirt, 3, 12.5));
    QVERIFY(addLine(env, p, Kind::Receipt, shirt, 2, 12.5));
    QCOMPARE(lastLog(db),
             (QStringList{QStringLiteral("4002"), QStringLiteral("成功"), QStringLiteral("进货成功.名称[衬衫]")}));
    // A return line pending in the other window is not touched.
    QVERIFY(addLine(env, p, Kind::Return, shirt, -1));
    QCOMPARE(stockOf(db, shirt), 4.0); // pending lines never change stock
    QVERIFY(p.texts().isEmpty());

    // Confirming receipts adds 3 + 2 to stock, giving 9, and writes one jhd row per line tied to
    // the shirt; the jhd total is 3 × 12.5 + 2 × 12.5 = 62.5, and only the return line stays in
    // jhdls.
    QVERIFY(confirm(env.ctx, p, Kind::Receipt));
    QCOMPARE(p.lastText(), QStringLiteral("进货操作成功"));
    QCOMPARE(stockOf(db, shirt), 9.0);
    QSqlQuery h = exec(db, QStringLiteral("SELECT jhid, sl, zje, jhdjhth, jhrq, czy, jhys FROM jhd ORDER BY id"));
    int rows = 0;
    while (h.next()) {
        ++rows;
        QCOMPARE(h.value(0).toInt(), shirt);
        QCOMPARE(h.value(3).toString(), QStringLiteral("进货"));
        QCOMPARE(h.value(4).toString(), QStringLiteral("2026-12-13"));
        QCOMPARE(h.value(5).toString(), QStringLiteral("9999"));
        QCOMPARE(h.value(6).toString(), QStringLiteral("不关心颜色"));
    }
    QCOMPARE(rows, 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT sum(zje) FROM jhd")).toDouble(), 62.5);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM jhdls WHERE jhth='进货'")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM jhdls WHERE jhth='退货'")).toInt(), 1);

    // Cancelling receipts leaves the returns window's lines too.
    QVERIFY(addLine(env, p, Kind::Receipt, shirt, 1));
    QVERIFY(cancelPending(env.ctx, p, Kind::Receipt));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM jhdls WHERE jhth='进货'")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM jhdls WHERE jhth='退货'")).toInt(), 1);
}

void TestStockMovements::returnQuantities_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stockAfter");
    // Return quantities must not be positive: 1, the dialog's starting value, is rejected, zero is
    // accepted, and stock may go negative, as 5 − 7 = −2 shows.
    QTest::newRow("the dialog's starting 1") << 1.0 << false << 5.0;
    QTest::newRow("zero") << 0.0 << true << 5.0;
    QTest::newRow("two back") << -2.0 << true << 3.0;
    QTest::newRow("below zero stock") << -7.0 << true << -2.0;
}

void TestStockMovements::returnQuantities()
{
    QFETCH(double, quantity);
    QFETCH(bool, accepted);
    QFETCH(double, stockAfter);
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int shirt = test::addGoodsRow(db, {.code = QStringLiteral("C1"), .quantity = 5});
    const Outcome added = addLine(env, p, Kind::Return, shirt, quantity);
    QCOMPARE(added.ok, accepted);
    // A rejected line shows one message, points focus at the quantity field and writes no jhdls
    // row.
    if (!accepted) {
        QCOMPARE(p.texts(), QStringList{QStringLiteral("退货数量只能为负数")});
        QCOMPARE(added.focus, fieldQuantity());
        QCOMPARE(test::countRows(db, QStringLiteral("jhdls")), 0);
        return;
    }
    QCOMPARE(lastLog(db),
             (QStringList{QStringLiteral("4003"), QStringLiteral("成功"), QStringLiteral("退货成功.名称[衬衫]")}));
    QVERIFY(confirm(env.ctx, p, Kind::Return));
    QCOMPARE(p.lastText(), QStringLiteral("操作成功"));
    QCOMPARE(stockOf(db, shirt), stockAfter);
    // The jhd row keeps the signed quantity as entered, so a return of two records −2.
    QCOMPARE(scalar(db, QStringLiteral("SELECT sl FROM jhd")).toDouble(), quantity);
    QCOMPARE(scalar(db, QStringLiteral("SELECT jhdjhth FROM jhd")).toString(), QStringLiteral("退货"));
}

void TestStockMovements::failedConfirmationKeepsEverything()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int a = test::addGoodsRow(db, {.code = QStringLiteral("A"), .quantity = 1});
    const int b = test::addGoodsRow(db, {.code = QStringLiteral("B"), .quantity = 1});
    QVERIFY(addLine(env, p, Kind::Receipt, a, 3));
    QVERIFY(addLine(env, p, Kind::Receipt, b, 4));
    // The history insert of the second line booked fails.
    test::failWrites(db, QStringLiteral("jhd"), QStringLiteral("INSERT"), QStringLiteral("disk full"),
                     QStringLiteral("NEW.spid=%1").arg(a));
    // The trigger fires only for line a's insert, so confirm must also undo what it had already
    // done for b, leaving both stocks at 1, no jhd rows and both lines still pending.
    QVERIFY(!confirm(env.ctx, p, Kind::Receipt));
    QCOMPARE(p.entries.last().text, QStringLiteral("进货操作不成功"));
    QCOMPARE(p.entries.last().icon, Icon::Question);
    QCOMPARE(stockOf(db, a), 1.0);
    QCOMPARE(stockOf(db, b), 1.0);
    QCOMPARE(test::countRows(db, QStringLiteral("jhd")), 0);
    QCOMPARE(test::countRows(db, QStringLiteral("jhdls")), 2);
}

void TestStockMovements::editingALine()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int shirt = test::addGoodsRow(db, {.code = QStringLiteral("C1"), .quantity = 5});
    QVERIFY(addLine(env, p, Kind::Receipt, shirt, 1));
    const int lineId = scalar(db, QStringLiteral("SELECT id FROM jhdls")).toInt();

    // Editing reprices the line to 3 × 8.5 = 25.5, which the jhdls total must reflect, and the
    // remark with a quote must come back unchanged.
    LineInput in{Kind::Receipt, LineMode::EditLine, *loadPendingLine(db, lineId), false};
    in.line.price = 8.5;
    in.line.quantity = 3;
    in.line.remark = QStringLiteral("补'货");
    QVERIFY(saveLine(env.ctx, p, in));
    QCOMPARE(p.lastText(), QStringLiteral("修改信息成功."));
    QCOMPARE(lastLog(db),
             (QStringList{QStringLiteral("4002"), QStringLiteral("成功"), QStringLiteral("修改进货单.名称[衬衫]")}));
    const auto reread = loadPendingLine(db, lineId);
    QCOMPARE(reread->quantity, 3.0);
    QCOMPARE(reread->remark, QStringLiteral("补'货"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT zje FROM jhdls")).toDouble(), 25.5);

    // An empty unit list, and a line removed meanwhile.
    in.unitListEmpty = true;
    p.clear();
    // With unitListEmpty set the save stops at the unit check and focuses the unit field; the
    // message differs between receipts and returns.
    QCOMPARE(saveLine(env.ctx, p, in).focus, fieldUnit());
    QCOMPARE(p.texts(), QStringList{QStringLiteral("请先添加单位.")});
    in.kind = Kind::Return;
    in.line.quantity = -1;
    p.clear();
    saveLine(env.ctx, p, in);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("请先添加产品单位.")});
    in.unitListEmpty = false;
    in.kind = Kind::Receipt;
    in.line.quantity = 3;
    // Deleting the pending line makes the later edit fail with a 4010 failure log, while the
    // restored receipt input passes every earlier check.
    QVERIFY(deleteLine(env.ctx, p, lineId));
    p.clear();
    QVERIFY(!saveLine(env.ctx, p, in));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("修改失败.")});
    QCOMPARE(lastLog(db),
             (QStringList{QStringLiteral("4010"), QStringLiteral("失败"), QStringLiteral("修改失败.名称[衬衫]")}));
}

void TestStockMovements::searches()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addGoodsRow(db, {.code = QStringLiteral("AB1"), .name = QStringLiteral("外套")});
    test::addGoodsRow(db, {.code = QStringLiteral("A%1"), .name = QStringLiteral("衬衫")});
    const int loose = test::addGoodsRow(db, {.code = QStringLiteral("AB2"), .name = QStringLiteral("AB袜")});
    exec(db, QStringLiteral("UPDATE spinfo SET jrkc='不计库存' WHERE id=:id"), {{QStringLiteral(":id"), loose}});
    // Runs a built statement with all its named binds and returns the sorted jm codes, since
    // result order is not part of what is checked.
    auto codes = [&](const QueryTableModel::Query &st) {
        QSqlQuery q(db);
        q.prepare(st.sql);
        for (auto it = st.binds.begin(); it != st.binds.end(); ++it)
            q.bindValue(it.key(), it.value());
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("jm")).toString();
        out.sort();
        return out;
    };
    // The loose row is left out of goodsStatement once its jrkc holds the value set above.
    QCOMPARE(codes(goodsStatement()), (QStringList{QStringLiteral("A%1"), QStringLiteral("AB1")}));
    // Receipts find any goods by code or name.
    QCOMPARE(codes(searchStatement(Kind::Receipt, QStringLiteral("AB"))),
             (QStringList{QStringLiteral("AB1"), QStringLiteral("AB2")}));
    // A% matches only A%1, so the percent sign in the search text is taken literally rather than
    // as a LIKE wildcard that would also pick up AB1 and AB2.
    QCOMPARE(codes(searchStatement(Kind::Receipt, QStringLiteral("A%"))), QStringList{QStringLiteral("A%1")});
    // Returns: stock goods by code, any goods by name.
    QCOMPARE(codes(searchStatement(Kind::Return, QStringLiteral("AB"))),
             (QStringList{QStringLiteral("AB1"), QStringLiteral("AB2")}));
    // Once the loose row's name no longer contains AB it can only match by code, which return
    // searches apply to stock goods alone, so AB2 drops out.
    exec(db, QStringLiteral("UPDATE spinfo SET spmc='袜' WHERE id=:id"), {{QStringLiteral(":id"), loose}});
    QCOMPARE(codes(searchStatement(Kind::Return, QStringLiteral("AB"))), QStringList{QStringLiteral("AB1")});
    // Text with quotes and an OR clause finds nothing, so it is matched as search text rather than
    // run as SQL.
    QCOMPARE(codes(searchStatement(Kind::Return, QStringLiteral("x' OR '1'='1"))), QStringList{});
}

void TestStockMovements::nothingPending()
{
    TestEnv env;
    ScriptedPrompter p;
    // With nothing pending, each kind's confirm fails and names that kind in its prompt, in call
    // order.
    QVERIFY(!confirm(env.ctx, p, Kind::Receipt));
    QVERIFY(!confirm(env.ctx, p, Kind::Return));
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("请先选择进货商品"), QStringLiteral("请先选择退货商品")}));
}

QTEST_GUILESS_MAIN(TestStockMovements)
#include "test_stock_movements.moc"
