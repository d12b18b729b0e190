/*
 * Drives the card-type dialog Tfrmxf_AddKLX, the discount window Tfrmxt_setzk and the list window
 * Tfrmxf_KLXGL with real key and mouse events on a shown, active window. Each test seeds a fresh
 * TestEnv database with SQL and passes a ScriptedPrompter so messages are recorded rather than
 * shown. It then checks focus moves, buddy labels, field texts and the rows written back. Widgets
 * are found by object name, so renaming one breaks these tests.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "sales/ui/card_type_dialog.h"
#include "sales/ui/card_type_list_window.h"
#include "sales/ui/item_discount_window.h"
#include "widgets/grid_footer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Finds a child by type and object name, and stops the run with qFatal when none matches, so
// callers never get null.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Key clicks and focusWidget checks only work on an active window, so qFatal stops the run if
// activation times out.
void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

// Returns the text of the first QLabel whose buddy is field, or an empty string, so tests can read
// the caption a field currently has.
QString labelFor(QWidget &w, QWidget *field)
{
    for (QLabel *l : w.findChildren<QLabel *>()) {
        if (l->buddy() == field)
            return l->text();
    }
    return {};
}

} // namespace

class CardTypeWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogEnterWalksTheFieldsAndSavesFromThePointsRule();
    void dialogRefusalResetsAndFocusesTheField();
    void dialogTimeGroupCoupling();
    void discountKindSwitchRelabels();
    void discountCodeEnterMovesTheCursorForAdd();
    void listDeleteRefreshesRowsAndFooter();
};

// Typing VIP and pressing Return in every field of enterOrder except the last walks focus along
// that list with no message. Enter in fedtJfgz then saves, and the stored row shows the values the
// dialog filled in for Rebate, time1 and time2.
void CardTypeWindowsTest::dialogEnterWalksTheFieldsAndSavesFromThePointsRule()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    Tfrmxf_AddKLX dlg(env.ctx, EditMode::Add, -1, nullptr, &p);
    QCOMPARE(dlg.windowTitle(), u"新增卡规则类型"_s);
    showActive(dlg);
    const QList<QWidget *> order = dlg.enterOrder();
    QCOMPARE(QApplication::focusWidget(), order.first());
    QTest::keyClicks(order.first(), QStringLiteral("VIP"));
    for (int i = 0; i + 1 < order.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), order[i]);
        QTest::keyClick(order[i], Qt::Key_Return);
        QVERIFY(p.entries.isEmpty());
    }
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dlg, "fedtJfgz"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(p.texts(), QStringList{u"增加卡类型成功."_s});
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT TypeName||'|'||Rebate||'|'||time1||'|'||time2 FROM RebateInfo"))
                 .toString(),
             u"VIP|100.0|08:21:37|08:22:29"_s);

    // The same dialog in mode "Modify" shows the row.
    const int key = scalar(env.db(), QStringLiteral("SELECT CardType FROM RebateInfo")).toInt();
    // Modify mode with the new row's CardType loads that row. The dialog need not be shown, since
    // only texts and labels are read.
    Tfrmxf_AddKLX mod(env.ctx, EditMode::Modify, key, nullptr, &p);
    QCOMPARE(mod.windowTitle(), u"修改卡规则类型"_s);
    QCOMPARE(child<QLineEdit>(mod, "fedtName")->text(), u"VIP"_s);
    QCOMPARE(labelFor(mod, child<QLineEdit>(mod, "fedtJfgz")), u"积分规则："_s);
}

// A negative fedtFeeTotal is caught when Enter saves from fedtJfgz: one message appears, the field
// is reset to 0 and focused, and the dialog stays open.
void CardTypeWindowsTest::dialogRefusalResetsAndFocusesTheField()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    Tfrmxf_AddKLX dlg(env.ctx, EditMode::Add, -1, nullptr, &p);
    showActive(dlg);
    child<QLineEdit>(dlg, "fedtName")->setText(QStringLiteral("金卡"));
    child<QLineEdit>(dlg, "fedtFeeTotal")->setText(QStringLiteral("-3"));
    QLineEdit *points = child<QLineEdit>(dlg, "fedtJfgz");
    points->setFocus();
    QTest::keyClick(points, Qt::Key_Return);
    QCOMPARE(p.texts(), QStringList{u"使用天数不能小于零"_s});
    QCOMPARE(child<QLineEdit>(dlg, "fedtFeeTotal")->text(), u"0"_s);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dlg, "fedtFeeTotal"));
    QVERIFY(dlg.isVisible());
}

// The seeded row is expected to show as fchkSd ticked, weekly chosen, fchkSdnr1 ticked and
// fchkSdnr2 not, so a stored 2 reads as ticked and 1 as not.
void CardTypeWindowsTest::dialogTimeGroupCoupling()
{
    test::TestEnv env;
    exec(env.db(), QStringLiteral("INSERT INTO RebateInfo(TypeName,sd,sdlx,sdnr1,sdnr2,sdnr3,sdnr4,sdnr5,sdnr6,sdnr7,"
                                  "time1,time2) VALUES('金卡',2,3,2,1,1,1,1,2,2,'9:05:00','18:00:00')"));
    const int key = scalar(env.db(), QStringLiteral("SELECT CardType FROM RebateInfo")).toInt();
    test::ScriptedPrompter p;
    Tfrmxf_AddKLX dlg(env.ctx, EditMode::Modify, key, nullptr, &p);
    auto *box = child<QCheckBox>(dlg, "fchkSd");
    auto *daily = child<QRadioButton>(dlg, "frbDaily");
    auto *weekly = child<QRadioButton>(dlg, "frbWeekly");
    QVERIFY(box->isChecked() && weekly->isChecked() && !daily->isChecked());
    QVERIFY(child<QCheckBox>(dlg, "fchkSdnr1")->isChecked());
    QVERIFY(!child<QCheckBox>(dlg, "fchkSdnr2")->isChecked());

    box->click(); // unticking clears both choices
    QVERIFY(!weekly->isChecked() && !daily->isChecked());
    daily->click(); // daily clears the weekdays and ticks the box
    QVERIFY(box->isChecked());
    QVERIFY(!child<QCheckBox>(dlg, "fchkSdnr1")->isChecked());
    // save() is called directly. Choosing daily turns sdlx 3 into 2 and sdnr1, sdnr6 and sdnr7
    // from 2 into 1, so the row reads 22111. time1, seeded as 9:05:00, comes back as 09:05:00.
    dlg.save();
    QCOMPARE(
        scalar(env.db(), QStringLiteral("SELECT sd||sdlx||sdnr1||sdnr6||sdnr7||'|'||time1 FROM RebateInfo")).toString(),
        u"22111|09:05:00"_s);
}

void CardTypeWindowsTest::discountKindSwitchRelabels()
{
    test::TestEnv env;
    exec(env.db(), QStringLiteral("INSERT INTO RebateInfo(TypeName,Rebate) VALUES('金卡',85)"));
    exec(env.db(), QStringLiteral("INSERT INTO spinfo(spmc,jm,dw,sj) VALUES('西装','XZ01','套',680)"));
    test::ScriptedPrompter p;
    // The window is opened with 1 as its card-type argument and shows the seeded 金卡 row, with its
    // Rebate of 85 in fedtMrzk.
    Tfrmxt_setzk w(env.ctx, 1, nullptr, &p);
    QCOMPARE(w.windowTitle(), u"优惠方式"_s);
    showActive(w);
    auto *first = child<QLineEdit>(w, "fedtMrzk");
    auto *second = child<QLineEdit>(w, "fedtXzk");
    QCOMPARE(labelFor(w, first), u"默认折扣"_s);
    QCOMPARE(labelFor(w, second), u"新折扣"_s);
    QCOMPARE(first->text(), u"85"_s);
    QCOMPARE(child<QLineEdit>(w, "fedtKlx")->text(), u"金卡"_s);

    child<QLineEdit>(w, "fedtBh")->setText(QStringLiteral("XZ01"));
    // With fedtBh holding XZ01, index 1 of fcbYhfs relabels both fields for prices and fills both
    // with that goods' sj of 680.
    child<QComboBox>(w, "fcbYhfs")->setCurrentIndex(1);
    QCOMPARE(labelFor(w, first), u"原价"_s);
    QCOMPARE(labelFor(w, second), u"优惠价"_s);
    QCOMPARE(first->text(), u"680"_s);
    QCOMPARE(second->text(), u"680"_s);

    // Index 0 restores the discount labels and puts 85 back in fedtXzk as well; no switch shows
    // any message.
    child<QComboBox>(w, "fcbYhfs")->setCurrentIndex(0);
    QCOMPARE(labelFor(w, first), u"默认折扣"_s);
    QCOMPARE(second->text(), u"85"_s);
    QVERIFY(p.entries.isEmpty());
}

// Return on code B2 moves the grid cursor to the row whose column 2 holds B2, and moves focus to
// fedtXzk. Return there adds discount 70, moves the goods from dbgLeft to dbgRight, clears the
// code and focuses it again.
void CardTypeWindowsTest::discountCodeEnterMovesTheCursorForAdd()
{
    test::TestEnv env;
    exec(env.db(), QStringLiteral("INSERT INTO RebateInfo(TypeName,Rebate) VALUES('金卡',85)"));
    for (const char *code : {"A1", "B2", "C3"})
        exec(env.db(), QStringLiteral("INSERT INTO spinfo(spmc,jm,dw,sj) VALUES(:n,:c,'件',100)"),
             {{u":n"_s, QStringLiteral("商品") + QString::fromLatin1(code)}, {u":c"_s, QString::fromLatin1(code)}});
    test::ScriptedPrompter p;
    Tfrmxt_setzk w(env.ctx, 1, nullptr, &p);
    showActive(w);
    auto *code = child<QLineEdit>(w, "fedtBh");
    auto *left = child<QTableView>(w, "dbgLeft");
    QCOMPARE(QApplication::focusWidget(), code);
    QCOMPARE(left->model()->rowCount(), 3);

    QTest::keyClicks(code, QStringLiteral("B2"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(left->model()->index(left->currentIndex().row(), 2).data().toString(), u"B2"_s);
    auto *second = child<QLineEdit>(w, "fedtXzk");
    QCOMPARE(QApplication::focusWidget(), second);
    second->setText(QStringLiteral("70"));
    QTest::keyClick(second, Qt::Key_Return); // presses "添加(&A)"

    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT jm||'|'||zk1||'|'||spzkl FROM spzk JOIN spinfo ON spinfo.id=spid "
                                             "WHERE spzkxz=1"))
                 .toString(),
             u"B2|折扣优惠|70.0"_s);
    QCOMPARE(left->model()->rowCount(), 2);
    QCOMPARE(child<QTableView>(w, "dbgRight")->model()->rowCount(), 1);
    QVERIFY(code->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), code);
}

// Footer column 0 holds the summary caption and column 1 the row count, which must follow each
// delete. p.answers gives the prompter's replies in order.
void CardTypeWindowsTest::listDeleteRefreshesRowsAndFooter()
{
    test::TestEnv env;
    exec(env.db(), QStringLiteral("INSERT INTO RebateInfo(TypeName,FeeTotal) VALUES('金卡',365)"));
    exec(env.db(), QStringLiteral("INSERT INTO RebateInfo(TypeName,FeeTotal) VALUES('银卡',0)"));
    test::ScriptedPrompter p;
    Tfrmxf_KLXGL w(env.ctx);
    w.setPrompter(&p);
    showActive(w);
    QCOMPARE(w.model()->rowCount(), 2);
    QCOMPARE(w.footer()->text(0), u"汇总"_s);
    QCOMPARE(w.footer()->text(1), u"2"_s);
    QCOMPARE(w.actDiscounts()->text(), u"优惠&S)"_s);
    QVERIFY(w.actExport()->isVisible());

    w.grid()->setCurrentIndex(w.model()->index(1, 0));
    p.answers = {true, true};
    w.actDelete()->trigger();
    QCOMPARE(p.texts(), QStringList{u"是否删除卡类型名为<银卡>的信息?"_s});
    QCOMPARE(w.model()->rowCount(), 1);
    QCOMPARE(w.footer()->text(1), u"1"_s);

    // Emptied, the list's row commands do nothing.
    w.grid()->setCurrentIndex(w.model()->index(0, 0));
    // With the list emptied, delete, modify and discounts have no row to act on and must not
    // prompt.
    w.actDelete()->trigger();
    QCOMPARE(w.model()->rowCount(), 0);
    p.clear();
    w.actDelete()->trigger();
    w.actModify()->trigger();
    w.actDiscounts()->trigger();
    QVERIFY(p.entries.isEmpty());
}

QTEST_MAIN(CardTypeWindowsTest)
#include "test_card_type_windows.moc"
