/*
 * Tests the settings window Tfrmsettx through its tab widget, with a fresh test::TestEnv for each
 * test. The tests check which tab the window opens on, that tab pages reread the database when
 * shown, how the upgrade tick boxes reset each other, where Enter moves focus, how the receipt
 * printer is preselected and what the SMS tab loads. Each test seeds or changes rows with exec
 * before or after building the window. It then switches tabs with tabs()->setCurrentIndex so the
 * shown page reads its data. Fields are found by their label text through fieldOf, so a renamed
 * label or a missing buddy makes the lookup return null.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "devices/print_spooler.h"
#include "notify/ui/sms_settings_page.h"
#include "sales/ui/upgrade_rules_page.h"
#include "shell/other_settings_window.h"
#include "stock/ui/pick_list_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// The field a label names, on `page`.
template <typename T>
T *fieldOf(QWidget *page, const QString &labelText)
{
    // Scans every QLabel below page and returns the buddy of the first label whose text matches
    // exactly, cast to T. If that first match has a buddy of another type, the result is null and
    // the search does not go on to later labels. If no label matches, the result is also null.
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->text() == labelText)
            return qobject_cast<T *>(l->buddy());
    return nullptr;
}

// Shows w and makes it the active window. If activation never arrives, the whole run stops with
// qFatal rather than letting later focus checks fail for an unrelated reason.
void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

// Collects the captions in index order, so comparing the result also checks the order of the tabs.
QStringList tabCaptions(const QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// Fake spooler that reports two printers, with Office as the default. Any raw job gets NotOpened,
// so no test can print.
class TwoPrinters : public PrintSpooler {
public:
    JobResult submitRawJob(const QString &, const QString &, const QByteArray &) override
    {
        return JobResult::NotOpened;
    }
    QStringList printerNames() override { return {u"Office"_s, u"POS58"_s}; }
    QString defaultPrinterName() override { return u"Office"_s; }
};

} // namespace

class OtherSettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void tabsAndOpeningTab();
    void showingAndChangingTabReloads();
    void upgradeTickBoxesAreCoupled();
    void enterMovesToNextFieldOutsideTheLists();
    void receiptPrinterListStartsOnStoredPrinter_data();
    void receiptPrinterListStartsOnStoredPrinter();
    void smsTabShowsTheStoredAccount();
};

void OtherSettingsWindowTest::tabsAndOpeningTab()
{
    test::TestEnv env;
    // Seeded before the window is built, so the receipt tab has a known title to show once it is
    // opened.
    exec(env.db(), u"UPDATE PrintSetPos SET TitlePrint1='店名' WHERE PID='Fcard'"_s);
    Tfrmsettx w(env.ctx);
    w.show();
    QCOMPARE(w.windowTitle(), u"其它信息设置"_s);
    QCOMPARE(tabCaptions(w.tabs()), (QStringList{u"小票设置"_s, u"升级规则"_s, u"其它设置"_s, u"计量单位"_s,
                                                 u"短信设置"_s, u"品牌设置"_s, u"颜色设置"_s, u"尺码设置"_s}));
    // The window opens on the SMS tab.
    QCOMPARE(w.tabs()->currentIndex(), 4);
    // Checks that index 4 is the very page smsPage returns, not just some tab with that caption.
    QCOMPARE(w.tabs()->currentWidget(), static_cast<QWidget *>(w.smsPage()));
    // Showing the receipt tab reads it.
    w.tabs()->setCurrentIndex(0);
    // Looked up only after switching to index 0, because the title is expected to be filled in
    // when the tab is shown.
    QLineEdit *title = fieldOf<QLineEdit>(w.tabs()->widget(0), u"打印标题1："_s);
    QVERIFY(title);
    QCOMPARE(title->text(), u"店名"_s);
}

void OtherSettingsWindowTest::showingAndChangingTabReloads()
{
    test::TestEnv env;
    Tfrmsettx w(env.ctx);
    w.show();
    // The row is inserted after show() but before the brands tab at index 5 is first shown, so a
    // count of 1 means the page reads on showing.
    exec(env.db(), u"INSERT INTO ppset(ppname) VALUES('甲')"_s);
    w.tabs()->setCurrentIndex(5);
    auto *brands = qobject_cast<PickListPage *>(w.tabs()->currentWidget());
    QVERIFY(brands);
    QCOMPARE(brands->grid()->model()->rowCount(), 1);

    exec(env.db(), u"INSERT INTO ppset(ppname) VALUES('乙')"_s);
    // Moving to index 6 and back to 5 forces a real change of tab. The second row then proves that
    // each return reloads, and finding it at row 0 shows the newest entry is listed first.
    w.tabs()->setCurrentIndex(6);
    w.tabs()->setCurrentIndex(5);
    QCOMPARE(brands->grid()->model()->rowCount(), 2);
    QCOMPARE(brands->grid()->model()->index(0, 0).data().toString(), u"乙"_s);

    // The card kind box follows the stored kind; other fields are read when their tab is shown.
    exec(env.db(), u"UPDATE SysParameters SET PValue='9' WHERE PName='fedtsrtx'"_s);
    // The parameter was changed after the window was built, so the 9 can only come from a read
    // that happens when tab 2 is shown.
    w.tabs()->setCurrentIndex(2);
    auto *days = fieldOf<QAbstractSpinBox>(w.tabs()->currentWidget(), u"会员生日提前"_s);
    QVERIFY(days);
    QCOMPARE(days->text(), u"9"_s);
}

void OtherSettingsWindowTest::upgradeTickBoxesAreCoupled()
{
    test::TestEnv env;
    Tfrmsettx w(env.ctx);
    w.show();
    w.tabs()->setCurrentIndex(1);
    UpgradeRulesPage *page = w.upgradePage();

    // Sets up a ticked points rule with values and automatic unticked. The spending box is then
    // switched with click(), which simulates a user's tick.
    page->byPointsBox()->setChecked(true);
    page->jf1Edit()->setValue(10);
    page->jf2Edit()->setValue(20);
    page->automaticBox()->setChecked(false);
    page->bySpendingBox()->click();
    // Ticking by spending clears the points box, ticks automatic and sets both points thresholds
    // to zero.
    QVERIFY(page->bySpendingBox()->isChecked());
    QVERIFY(!page->byPointsBox()->isChecked());
    QVERIFY(page->automaticBox()->isChecked());
    QCOMPARE(page->jf1Edit()->value(), 0.0);
    QCOMPARE(page->jf2Edit()->value(), 0.0);

    page->je1Edit()->setValue(100);
    page->je2Edit()->setValue(500);
    page->automaticBox()->setChecked(false);
    // The mirror case: ticking by points clears spending, ticks automatic and sets the spending
    // thresholds je1 and je2 to zero.
    page->byPointsBox()->click();
    QVERIFY(!page->bySpendingBox()->isChecked());
    QVERIFY(page->byPointsBox()->isChecked());
    QVERIFY(page->automaticBox()->isChecked());
    QCOMPARE(page->je1Edit()->value(), 0.0);
    QCOMPARE(page->je2Edit()->value(), 0.0);

    // Unticking leaves the rest alone.
    page->jf2Edit()->setValue(30);
    // Clicking the ticked points box unticks it, and the coupling does not fire on an untick.
    page->byPointsBox()->click();
    QVERIFY(!page->byPointsBox()->isChecked());
    QCOMPARE(page->jf2Edit()->value(), 30.0);
}

void OtherSettingsWindowTest::enterMovesToNextFieldOutsideTheLists()
{
    test::TestEnv env;
    Tfrmsettx w(env.ctx);
    w.show();
    // Key clicks and focusWidget comparisons need an active window, so the test waits for
    // activation first.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.tabs()->setCurrentIndex(2);
    QWidget *page = w.tabs()->currentWidget();
    auto *birthday = fieldOf<QAbstractSpinBox>(page, u"会员生日提前"_s);
    auto *expiry = fieldOf<QAbstractSpinBox>(page, u"会员到期提前"_s);
    birthday->setFocus();
    // Return on the first spin box must act like Tab and land on the next field.
    QTest::keyClick(birthday, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), expiry);

    // On the receipt tab a tick box is a stop where Enter stays; after the
    // last text Enter goes to "保存".
    w.tabs()->setCurrentIndex(0);
    QWidget *receipt = w.tabs()->currentWidget();
    // Finds a group on the receipt tab by its exact title. The explicit cast gives both returns
    // the same type, so the lambda's return type can be deduced; the same holds for tickBox.
    auto group = [receipt](const QString &title) {
        for (QGroupBox *g : receipt->findChildren<QGroupBox *>())
            if (g->title() == title)
                return g;
        return static_cast<QGroupBox *>(nullptr);
    };
    auto tickBox = [](QWidget *box, const QString &text) {
        for (QCheckBox *c : box->findChildren<QCheckBox *>())
            if (c->text() == text)
                return c;
        return static_cast<QCheckBox *>(nullptr);
    };
    QGroupBox *issue = group(u"发卡小票"_s);
    auto *feed = fieldOf<QAbstractSpinBox>(receipt, u"打印后下移几行："_s);
    feed->setFocus();
    // Enter from the feed spin box must move focus to the auto-print tick box.
    QTest::keyClick(feed, Qt::Key_Return);
    QCheckBox *autoPrint = tickBox(issue, u"发卡时直接打印小票"_s);
    QCOMPARE(QApplication::focusWidget(), autoPrint);
    const bool ticked = autoPrint->isChecked();
    // Enter on a tick box keeps focus and must not toggle it, so the state captured before the key
    // press is compared after it.
    QTest::keyClick(autoPrint, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), autoPrint);
    QCOMPARE(autoPrint->isChecked(), ticked);
    // Searched inside the issue group because both receipt groups have a field with this label,
    // and a search over the whole tab would return whichever one comes first.
    auto *issueFoot = fieldOf<QLineEdit>(issue, u"角注信息2："_s);
    issueFoot->setFocus();
    QTest::keyClick(issueFoot, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), tickBox(issue, u"显示赠送金额"_s));
    // The same label in the sale group is the last text field. Enter there must move focus to the
    // save button without closing the window, which the visibility check confirms.
    auto *saleFoot = fieldOf<QLineEdit>(group(u"消费小票"_s), u"角注信息2："_s);
    saleFoot->setFocus();
    QTest::keyClick(saleFoot, Qt::Key_Return);
    auto *save = qobject_cast<QPushButton *>(QApplication::focusWidget());
    QVERIFY(save);
    QCOMPARE(save->text(), u"保存"_s);
    QVERIFY(w.isVisible());

    // In a look-up list Enter adds instead: an empty colour box stays put.
    w.tabs()->setCurrentIndex(6);
    auto *colours = qobject_cast<PickListPage *>(w.tabs()->currentWidget());
    colours->nameEdit()->setFocus();
    // In the colours list an empty name box keeps focus on Enter instead of moving on.
    QTest::keyClick(colours->nameEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), colours->nameEdit());
}

void OtherSettingsWindowTest::receiptPrinterListStartsOnStoredPrinter_data()
{
    // Each row gives the printer stored in PrintSetPos.con and the printer the combo box should
    // show. The fake spooler offers Office and POS58, with Office as the default.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none stored") << QString() << u"Office"_s;
    // The stored name has a trailing space and must still select the installed POS58.
    QTest::newRow("stored installed") << u"POS58 "_s << u"POS58"_s;
    // A stored printer that is not installed falls back to the default, as an empty value does in
    // the first row.
    QTest::newRow("stored gone") << u"Old"_s << u"Office"_s;
}

void OtherSettingsWindowTest::receiptPrinterListStartsOnStoredPrinter()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    test::TestEnv env;
    exec(env.db(), u"UPDATE PrintSetPos SET con=:c"_s, {{u":c"_s, stored}});
    // The spooler is replaced before the window is built, so the printer list comes from the fake.
    env.ctx.setSpooler(std::make_shared<TwoPrinters>());
    Tfrmsettx w(env.ctx);
    w.show();
    w.tabs()->setCurrentIndex(0);
    auto *printers = fieldOf<QComboBox>(w.tabs()->widget(0), u"小票打印机:"_s);
    QVERIFY(printers);
    // A count of 2 shows that a stale stored name is not added as an extra entry.
    QCOMPARE(printers->count(), 2);
    QCOMPARE(printers->currentText(), shown);
}

void OtherSettingsWindowTest::smsTabShowsTheStoredAccount()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE smsuser SET smsid='shop', smsname='secret'"_s);
    // With Isset=2 on the Consumesms row, send box 2 is expected to be ticked while box 0 stays
    // clear.
    exec(env.db(), u"UPDATE setsms SET Isset=2 WHERE PID='Consumesms'"_s);
    Tfrmsettx w(env.ctx);
    // showActive is used because focus is compared later in this test.
    showActive(w);
    SmsSettingsPage *page = w.smsPage();
    // No tab switch happens here, so the SMS fields must be filled when the window opens on this
    // tab.
    QCOMPARE(w.tabs()->currentWidget(), static_cast<QWidget *>(page));
    QCOMPARE(page->accountField()->text(), u"shop"_s);
    QCOMPARE(page->passwordField()->text(), u"secret"_s);
    QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(page->newPasswordField()->echoMode(), QLineEdit::Password);
    QVERIFY(!page->sendBox(0)->isChecked());
    QVERIFY(page->sendBox(2)->isChecked());
    QCOMPARE(page->previewField(0)->text(), u"尊敬的[会员姓名][会员卡号],欢迎您成为本店会员!"_s);

    // Enter in a box of this tab does nothing.
    page->pieceField(1, 1)->setFocus();
    QTest::keyClick(page->pieceField(1, 1), Qt::Key_Return);
    // Focus stays on the same piece field, and the window stays visible, so Enter neither moves
    // nor submits.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(page->pieceField(1, 1)));
    QVERIFY(w.isVisible());

    // Closes the dialog through reject() at the end of the test.
    w.reject();
}

QTEST_MAIN(OtherSettingsWindowTest)
#include "test_other_settings_window.moc"
