/*
 * Drives the goods dialog Tfrmxf_AddXFXM and the category dialog Tfrmxf_ItemType as a user would,
 * with key clicks and button clicks. The checks cover focus, widget states, the record each dialog
 * builds and what gets saved. The dialogs show real QMessageBoxes, which run their own event loop,
 * so a BoxCloser created before the triggering key closes each box and keeps its text for
 * comparison. seedLists fills the tables that the dialogs read their choices from, and it must run
 * before a dialog is built.
 */
#include "../goods_fixture.h"
#include "fixtures/test_env.h"
#include "stock/ui/category_dialog.h"
#include "stock/ui/goods_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

using namespace hy;
using namespace Qt::StringLiterals;
using test::TestEnv;

namespace {

// Answers the next message box with its default button and keeps its text.
class BoxCloser : public QObject {
public:
    // A 10 ms timer keeps firing inside the message box's own event loop, which is how the box is
    // found and accepted while the key click that opened it is still blocked; it fires until the
    // closer is destroyed, so the tests scope it in a block.
    explicit BoxCloser(QStringList *texts) : m_texts(texts)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only a modal QMessageBox is handled; other modal widgets are left alone.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_texts->append(box->text());
                box->accept();
            }
        });
        m_timer.start();
    }

private:
    // Not owned; the caller's list must outlive the closer.
    QStringList *m_texts;
    QTimer m_timer;
};

// One entry each in the category, dw and ppset tables, so the dialog's boxes have something to
// select.
void seedLists(const QSqlDatabase &db)
{
    test::addCategoryRow(db, QStringLiteral("上衣"));
    test::addListEntries(db, QStringLiteral("dw"), QStringLiteral("dwmc"), {QStringLiteral("件")});
    test::addListEntries(db, QStringLiteral("ppset"), QStringLiteral("ppname"), {QStringLiteral("雅戈尔")});
}

void typeNumber(QDoubleSpinBox *box, const QString &text)
{
    // Selecting the whole text first makes the typed digits replace the value instead of adding to
    // it.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class GoodsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void quantityChoosesStockFlag();
    void modifyKeepsStoredFlagAndQuantity();
    void exchangeBoxEnablesPoints();
    void enterOrder();
    void enterInCodeStopsOnTakenCode();
    void categoryDialogEnter();
};

void GoodsDialogTest::quantityChoosesStockFlag()
{
    TestEnv env;
    seedLists(env.db());
    Tfrmxf_AddXFXM dlg(env.ctx, EditMode::Add, -1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("新增商品"));
    // A new dialog starts on the not-counted flag.
    QVERIFY(dlg.notCountedButton()->isChecked());
    // Typing a quantity of 5 switches the flag to counted, and typing 0 switches it back.
    typeNumber(dlg.quantityBox(), QStringLiteral("5"));
    QCOMPARE(dlg.quantityBox()->value(), 5.0);
    QVERIFY(dlg.countedButton()->isChecked());
    typeNumber(dlg.quantityBox(), QStringLiteral("0"));
    QVERIFY(dlg.notCountedButton()->isChecked());
    // The operator may still choose the flag afterwards.
    dlg.countedButton()->click();
    // The record carries the flag chosen last, not the one derived from the quantity.
    QCOMPARE(dlg.record().stockFlag, QStringLiteral("库存商品"));
}

void GoodsDialogTest::modifyKeepsStoredFlagAndQuantity()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    seedLists(db);
    // Positional fields give code C1, lbid 1, a colour missing from the colour list, status 下架 and
    // quantity -3.25; the category check relies on lbid 1 being the category seedLists added.
    const int id = test::addGoodsRow(db, {u"C1"_s, u"衬衫"_s, 1, u"墨绿"_s, {}, {}, u"下架"_s, -3.25});
    // Stored values the dialog must show as they are: not counted, exchange allowed, 80 points.
    exec(db, QStringLiteral("UPDATE spinfo SET jrkc='不计库存', dhsp='允许', dhjf=80"));

    Tfrmxf_AddXFXM dlg(env.ctx, EditMode::Modify, id);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("修改商品"));
    // Quantity cannot be edited when modifying, so the stored -3.25 cannot be replaced.
    QVERIFY(!dlg.quantityBox()->isEnabled());
    QVERIFY(dlg.notCountedButton()->isChecked());
    QVERIFY(dlg.exchangeBox()->isChecked());
    QVERIFY(dlg.pointsBox()->isEnabled());
    const GoodsRecord g = dlg.record();
    QCOMPARE(g.quantity, -3.25);
    QCOMPARE(g.colour, u"墨绿"_s); // no longer in the colour list, kept as stored
    QCOMPARE(g.status, u"下架"_s);
    QCOMPARE(g.category, u"上衣"_s);
    QCOMPARE(g.points, 80.0);
}

void GoodsDialogTest::exchangeBoxEnablesPoints()
{
    TestEnv env;
    seedLists(env.db());
    Tfrmxf_AddXFXM dlg(env.ctx, EditMode::Add, -1);
    QVERIFY(!dlg.exchangeBox()->isChecked());
    QVERIFY(!dlg.pointsBox()->isEnabled());
    QCOMPARE(dlg.pointsBox()->value(), 0.0);
    // Toggling the box on enables points; toggling it off disables them again but keeps the 35
    // typed, so record() returns those points with exchange false.
    dlg.exchangeBox()->click();
    QVERIFY(dlg.pointsBox()->isEnabled());
    dlg.pointsBox()->setValue(35);
    dlg.exchangeBox()->click();
    QVERIFY(!dlg.pointsBox()->isEnabled());
    QCOMPARE(dlg.record().points, 35.0);
    QVERIFY(!dlg.record().exchange);
}

void GoodsDialogTest::enterOrder()
{
    TestEnv env;
    seedLists(env.db());
    Tfrmxf_AddXFXM dlg(env.ctx, EditMode::Add, -1);
    dlg.show();
    // The window must be active for key clicks to move real focus, which QApplication::focusWidget
    // then reports.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.nameEdit()->setFocus();
    dlg.nameEdit()->insert(QStringLiteral("衬衫"));

    // The points box is skipped while it is disabled.
    const QList<QWidget *> order{dlg.codeEdit(),     dlg.categoryBox(), dlg.unitBox(),     dlg.colourBox(),
                                 dlg.sizeBox(),      dlg.brandBox(),    dlg.statusBox(),   dlg.buyPriceBox(),
                                 dlg.sellPriceBox(), dlg.quantityBox(), dlg.exchangeBox(), dlg.remarkEdit()};
    for (QWidget *expected : order) {
        // When focus reaches the code field a code is typed there, so the save at the end has a
        // code to store.
        if (expected == dlg.codeEdit()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), expected);
            QTest::keyClicks(dlg.codeEdit(), QStringLiteral("N1"));
            continue;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    QCOMPARE(dlg.categoryBox()->count(), 1); // Enter added no entry

    // Enter in the last field saves.
    QStringList texts;
    BoxCloser closer(&texts);
    // The save runs inside this key click, and its message box is closed by the closer.
    QTest::keyClick(dlg.remarkEdit(), Qt::Key_Return);
    QCOMPARE(texts, QStringList{u"新增商品完成."_s});
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The row reached the database with the name typed at the start.
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT spmc FROM spinfo WHERE jm='N1'")).toString(), u"衬衫"_s);
}

void GoodsDialogTest::enterInCodeStopsOnTakenCode()
{
    TestEnv env;
    seedLists(env.db());
    // C1 is taken before the dialog opens.
    test::addGoodsRow(env.db(), {u"C1"_s, u"衬衫"_s, 1});
    Tfrmxf_AddXFXM dlg(env.ctx, EditMode::Add, -1);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.codeEdit()->setFocus();
    QTest::keyClicks(dlg.codeEdit(), QStringLiteral("C1"));
    QStringList texts;
    {
        BoxCloser closer(&texts);
        QTest::keyClick(dlg.codeEdit(), Qt::Key_Return);
    }
    // Enter in the code field checks the code at once and keeps the focus and the text there for
    // correction.
    QCOMPARE(texts, QStringList{u"编号重复"_s});
    QCOMPARE(dlg.focusWidget(), dlg.codeEdit());
    QCOMPARE(dlg.codeEdit()->text(), u"C1"_s);

    // A refused save puts the focus on the field at fault.
    dlg.nameEdit()->setText(u"衬衫"_s);
    {
        BoxCloser closer(&texts);
        // save() refuses the duplicate with its own message, moves focus back to the code field
        // and leaves the dialog open.
        dlg.save();
    }
    QCOMPARE(texts.last(), u"商品编号不能重复."_s);
    QCOMPARE(dlg.focusWidget(), dlg.codeEdit());
    QVERIFY(dlg.isVisible());
}

void GoodsDialogTest::categoryDialogEnter()
{
    TestEnv env;
    Tfrmxf_ItemType dlg(env.ctx, EditMode::Add, -1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("增加商品分类"));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.nameEdit()->setFocus();
    QStringList texts;
    {
        BoxCloser closer(&texts);
        // Enter on an empty name still moves on to the remark; the name is only checked when Enter
        // in the remark tries to save.
        QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg.remarkEdit());
        QTest::keyClick(dlg.remarkEdit(), Qt::Key_Return);
    }
    QCOMPARE(texts, QStringList{u"请输入分类名称。"_s});
    // The refused save puts focus back on the name field.
    QCOMPARE(dlg.focusWidget(), dlg.nameEdit());
    dlg.nameEdit()->insert(u"童装"_s);
    {
        BoxCloser closer(&texts);
        QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
        QTest::keyClick(dlg.remarkEdit(), Qt::Key_Return);
    }
    QCOMPARE(texts.last(), u"增加分类完成。"_s);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// Widgets need a full QApplication, unlike the guiless stock-take test.
QTEST_MAIN(GoodsDialogTest)
#include "test_goods_dialog.moc"
