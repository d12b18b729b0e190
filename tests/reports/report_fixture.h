/*
 * Provides the shared report data set and two helpers for the report tests. fillReportFixture
 * writes the rows, renderModel turns a report model into lines of text, and matchesGolden compares
 * those lines with a stored golden file or rewrites it. The lines from renderModel are the form
 * that matchesGolden takes as its actual text.
 */
#pragma once

// A small shop day for the report tests: rows as card issue, recharge,
// return, change, checkout, points, expenses and stock write them (amounts
// of the card journal in hundredths, exchange journal amounts as points per
// piece times pieces, times as "YYYY-MM-DD HH:MM:SS" text, stock dates as
// "YYYY-MM-DD"). "Today" is 2026-12-13; the test clock stands at 10:00.
// Card type 9 and category 9 were deleted after their rows were written.

#include "core/database.h"
#include "core/query_table_model.h"

#include <QFile>
#include <QSqlDatabase>
#include <QStringList>
#include <QTest>

namespace hy::test {

// run turns each UTF-8 literal into one exec call with no bound values, so the Chinese text is
// stored as written. Rows sit on both sides of the day's edges: card 1%9 is issued at 00:00:00
// today and card 1002 late yesterday. Card numbers 1002 and 10023 share a prefix.
inline void fillReportFixture(const QSqlDatabase &db)
{
    const auto run = [&db](const char *sql) { exec(db, QString::fromUtf8(sql)); };
    run("INSERT INTO RebateInfo(CardType, TypeName) VALUES(1, '普通卡'), (2, '金卡')");
    run("INSERT INTO cplb(id, cpname) VALUES(1, '上衣'), (2, '袜类')");
    run("INSERT INTO ppset(ppname) VALUES('雅戈尔'), ('浪莎')");

    // Card journal.
    run("INSERT INTO CardBill(CardID, CardType, OpType, OpUser, OpTime, Amount, zsje, fkyj, kycs, Description) VALUES"
        " ('1001', 1, '发卡管理', '1', '2026-12-13 09:00:00', 50000, 50, 10, 0, '发卡1001'),"
        " ('10023', 2, '发卡管理', '10', '2026-12-13 09:30:00', 100050, 0, 20, 0, '发卡10023'),"
        " ('3001', 9, '发卡管理', '2', '2026-12-13 08:00:00', 20000, 0, 0, 0, '发卡3001'),"
        " ('1002', 1, '发卡管理', '1', '2026-12-12 18:00:00', 30000, 0, 10, 0, '发卡1002'),"
        " ('1%9', 1, '发卡管理', '1', '2026-12-13 00:00:00', 1234, 0, 0, 0, '发卡1%9'),"
        " ('1001', 1, '充值管理', '1', '2026-12-13 09:10:00', 20000, 20, 0, 0, '充值200元'),"
        " ('10023', 2, '充值管理', '10', '2026-12-13 09:40:00', 5050, 0, 0, 0, '卡号10023充值50.5元'),"
        " ('2002', 1, '退卡管理', '1', '2026-12-13 09:50:00', 12345, 5, 10, 0, '退卡2002'),"
        " ('1001', 1, '冲账管理', '1', '2026-12-13 09:55:00', 3000, 0, 0, 0, '冲帐30元'),"
        " ('1001', 1, '积分增减', '1', '2026-12-13 09:20:00', 1050, 0, 0, 0, '增加积分10.5'),"
        " ('1001', 1, '积分增减', '1', '2026-12-13 09:21:00', -500, 0, 0, 0, '减少积分5'),"
        " ('1001', 1, '积分结转', '1', '2026-12-13 09:22:00', 1000, 0, 0, 100, '100积分结转10元'),"
        " ('1001', 1, '兑换礼品', '1', '2026-12-13 09:23:00', 10000, 0, 0, 0, '卡号：1001，用了50个积分，兑换了围巾'),"
        " ('1001', 1, '购买项目', '1', '2026-12-13 09:24:00', 8800, 0, 0, 0, '购次88元')");
    // Two changes fall today and one three days earlier; the 5001 to 1009 change keeps the same
    // card type.
    run("INSERT INTO ChangeCard(OldCardID, NewCardID, OldKLXName, NewKlxName, CustomerName, OpUser, OpTime) VALUES"
        " ('1003', '1004', '普通卡', '金卡', '张三', '1', '2026-12-13 09:05:00'),"
        " ('5001', '1009', '金卡', '金卡', '李四', '2', '2026-12-13 09:06:00'),"
        " ('1005', '1006', '普通卡', '普通卡', '王五', '1', '2026-12-10 11:00:00')");
    // Two exchanges fall today and one yesterday; jf_num is points per piece and spnum the pieces.
    run("INSERT INTO jf_thsp(CardID, ConsumeItemID, ThItemName, spnum, jf_num, THRQ, opuser) VALUES"
        " ('1001', 3, '围巾', 2, 50, '2026-12-13 09:23:00', '1'),"
        " ('10023', 4, '手套', 1, 30, '2026-12-13 09:35:00', '10'),"
        " ('1001', 3, '围巾', 1, 50, '2026-12-12 12:00:00', '1')");
    // Amounts here are in yuan, not hundredths: card 1001's journal issue of 50000 appears as 500.
    run("INSERT INTO ywy(fcardid, ywy, fuserid, fdatetime, fcardje, fcardkyj, fcardzsje) VALUES"
        " ('1001', '李四', '1', '2026-12-13 09:00:00', 500, 10, 50),"
        " ('10023', '王五', '10', '2026-12-13 09:30:00', 1000, 20, 0),"
        " ('1002', '李四', '1', '2026-12-12 18:00:00', 300, 10, 0)");
    // Expense amounts are plain decimals. The expenses of 20 at 10:00:00 and 12 at 09:59:59
    // yesterday fall one second apart. Payees 赵六 and 赵六六 share a prefix.
    run("INSERT INTO zcqd(OpType, Amount, Description, lkr, jbr, OpUser, OpTime) VALUES"
        " ('支出费用', 35.5, '水电', '赵六', '钱七', '1', '2026-12-13 08:30:00'),"
        " ('支出费用', 100, '杂费', '赵六六', '钱七', '10', '2026-12-13 09:00:00'),"
        " ('支出费用', 20, '午餐', '赵六', '钱七', '1', '2026-12-12 10:00:00'),"
        " ('支出费用', 12, '茶叶', '赵六', '钱七', '1', '2026-12-12 09:59:59')");

    // Checkout: two settled bills this morning, a bill still being entered,
    // one this afternoon (after the clock) and one yesterday.
    run("INSERT INTO ConsumeMaster(ConsumeSN, CardID, CardType, UserID, ConsumeTime, FeeTotal, RealFeeTotal, realcard,"
        " cardzsje, RealCash, xyk, djq, mdan, fkfs, CurrJF, MastBZ) VALUES"
        " (1, '1001', 1, '1', '2026-12-13 09:15:00', 300, 270, 250, 20, 0, 0, 0, 0, '会员卡', 950, ''),"
        " (2, '散客消费', 0, '10', '2026-12-13 09:45:00', 100, 100, 0, 0, 60, 40, 0, 0, '联合结账', 0, '散客'),"
        " (3, '卡消费', 0, '1', '2026-12-13 09:58:00', 0, 0, 0, 0, 0, 0, 0, 0, '', 0, ''),"
        " (4, '10023', 2, '1', '2026-12-13 16:30:00', 60, 60, 50, 10, 0, 0, 0, 0, '会员卡', 600, ''),"
        " (5, '1001', 1, '1', '2026-12-12 15:00:00', 100, 10, 0, 0, 10, 0, 0, 90, '现金', 125, '')");
    // Rebate is a percentage of Cost: 200 × 90 / 100 = 180 for bill 1's first line. That bill's
    // second line is in category 9, which no longer exists.
    run("INSERT INTO ConsumeDetail(ConsumeSN, ConsumeItemID, ConItemName, conTM, condw, SM1, splx, dsppp, Num, Price,"
        " Cost, Rebate, RealPay) VALUES"
        " (1, 1, '衬衫', '6901', '件', '', 1, '雅戈尔', 2, 100, 200, 90, 180),"
        " (1, 5, '领带', '6902', '条', '', 9, '雅戈尔', 1, 100, 100, 90, 90),"
        " (2, 1, '衬衫', '6901', '件', '', 1, '雅戈尔', 1, 100, 100, 100, 100),"
        " (3, 1, '衬衫', '6901', '件', '', 1, '雅戈尔', 5, 100, 500, 100, 500),"
        " (4, 2, '袜子', '6903', '双', '', 2, '浪莎', 3, 20, 60, 100, 60),"
        " (5, 1, '衬衫', '6901', '件', '', 1, '雅戈尔', 1, 100, 100, 10, 10)");

    // Stock.
    run("INSERT INTO spinfo(id, lbid, spmc, jm, dw, jj, sj, kc, jrkc) VALUES"
        " (1, 1, '衬衫', '6901', '件', 60, 100, 8, '库存商品'), (2, 2, '袜子', '6903', '双', 5, 20, 20, '库存商品')");
    // Bill 1 has a return line of -2 pieces worth -120, and bill 99 points at goods id 99, which
    // has no spinfo row.
    run("INSERT INTO jhd(jhid, spid, dj, sl, zje, czy, jhrq, bz, jhdjhth) VALUES"
        " (1, 1, 60, 10, 600, '1', '2026-12-13', '首批', '进货'),"
        " (1, 1, 60, -2, -120, '1', '2026-12-13', '次品', '退货'),"
        " (2, 2, 5, 20, 100, '10', '2026-12-12', '', '进货'),"
        " (99, 99, 1, 1, 1, '1', '2026-12-13', '已删商品', '进货')");
    // One stocktake number for each day, matching the pdh of the pdmx rows.
    run("INSERT INTO pdinfo(bxt) VALUES('PD20261212'), ('PD20261213')");
    // yks is pds minus kc: 7 - 8 = -1 and 21 - 20 = 1.
    run("INSERT INTO pdmx(spmc, jm, dw, kc, pds, yks, zdzk, pdtime, pdh) VALUES"
        " ('衬衫', '6901', '件', 10, 10, 0, '1', '2026-12-12 18:00:00', 'PD20261212'),"
        " ('衬衫', '6901', '件', 8, 7, -1, '1', '2026-12-13 09:30:00', 'PD20261213'),"
        " ('袜子', '6903', '双', 20, 21, 1, '1', '2026-12-13 09:30:00', 'PD20261213')");
}

// The whole result of a model as text: titles, every row as shown, footer.
inline QStringList renderModel(QueryTableModel &model)
{
    // fetchAll runs before rowCount is read. The output is one title line, one line per row and
    // one footer line, with cells joined by " | ": 2 rows give 4 lines, and no rows still give
    // titles and footer.
    model.fetchAll();
    QStringList out;
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.headerData(c, Qt::Horizontal).toString();
    out << cells.join(QStringLiteral(" | "));
    for (int r = 0; r < model.rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.data(model.index(r, c)).toString();
        out << cells.join(QStringLiteral(" | "));
    }
    cells.clear();
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.footerText(c);
    out << cells.join(QStringLiteral(" | "));
    return out;
}

// Compares `actual` with the golden file `name` under tests/reports/golden.
// With HY_UPDATE_GOLDEN=1 in the environment the file is rewritten instead.
inline bool matchesGolden(const QString &path, const QStringList &actual, QString *diff)
{
    // The joined text always ends in one newline, and that is what gets written or compared.
    const QByteArray text = (actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // In update mode the file is written and true is returned without comparing; if it cannot be
    // opened, false is returned and diff is left unset.
    if (qEnvironmentVariableIntValue("HY_UPDATE_GOLDEN") == 1) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(text);
        return true;
    }
    QFile f(path);
    // diff is written on a read failure or a mismatch, so it must not be null.
    if (!f.open(QIODevice::ReadOnly)) {
        *diff = QStringLiteral("cannot read ") + path;
        return false;
    }
    const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList got = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // Lines are compared up to the longer list, and value(i) past the end gives an empty string. A
    // golden file lacking only its final newline therefore still matches, while an added or
    // dropped line is reported at its 1-based number.
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        if (expected.value(i) != got.value(i)) {
            *diff =
                QStringLiteral("line %1\n expected: %2\n actual:   %3").arg(i + 1).arg(expected.value(i), got.value(i));
            return false;
        }
    }
    return true;
}

} // namespace hy::test
