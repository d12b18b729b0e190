/*
 * Checks ReceiptTemplateSettings, which maps the three PrintSetPos template rows to and from a
 * ReceiptTabValues and picks a starting printer. The rows are Fcard for card issue, Addmoney for
 * recharge and Consume for sale. load takes the shared printer and feed values from the card-issue
 * row. save writes all three rows and reports success through the prompter, and storedRow reads a
 * row back as ten strings for comparison.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "app/database.h"
#include "notify/receipt_template_settings.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// IsPrint, NumPrint, TitlePrint1, TitlePrint2, FootPrint1, FootPrint2, by1, by2, xyhs, con
QStringList storedRow(const QSqlDatabase &db, const QString &pid)
{
    QSqlQuery q = exec(db,
                       u"SELECT IsPrint, NumPrint, TitlePrint1, TitlePrint2, FootPrint1, FootPrint2, by1, by2, "
                       "xyhs, con FROM PrintSetPos WHERE PID=:pid"_s,
                       {{u":pid"_s, pid}});
    QStringList out;
    // A missing row leaves the list empty, so comparing it fails.
    if (q.next())
        for (int i = 0; i < 10; ++i)
            out << q.value(i).toString();
    return out;
}

// Edited values touching each section. Texts left unset are saved as empty strings, as the
// expected rows show.
ReceiptTabValues edited()
{
    ReceiptTabValues v;
    v.printer = u"POS58"_s;
    v.feedLines = 5;
    v.issue.autoPrint = true;
    v.issue.copies = u"2"_s;
    v.issue.title1 = u"发卡'小票"_s;
    v.issue.option1 = true;
    v.issue.option2 = false;
    v.recharge.copies = u"1"_s;
    v.recharge.foot2 = u"欢迎"_s;
    v.recharge.option1 = false;
    v.recharge.option2 = true;
    v.sale.autoPrint = true;
    v.sale.copies = u"x"_s; // kept as typed
    v.sale.title2 = u"第二行"_s;
    v.sale.option1 = true; // the sale receipt has no display options
    return v;
}

} // namespace

class ReceiptTemplateSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void loadReadsTheThreeRows();
    void saveWritesTheThreeRows_data();
    void saveWritesTheThreeRows();
    void startingPrinter_data();
    void startingPrinter();
};

void ReceiptTemplateSettingsTest::loadReadsTheThreeRows()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE PrintSetPos SET IsPrint='2', by1='', by2='1', xyhs=4, con='R1 ' WHERE PID='Fcard'"_s);
    // IsPrint 3 is not 2, so recharge auto-print stays off. by1 0 is not 1, so option 1 is on.
    exec(env.db(), u"UPDATE PrintSetPos SET IsPrint='3', by1='0', by2='2', xyhs=9 WHERE PID='Addmoney'"_s);
    const ReceiptTabValues v = ReceiptTemplateSettings::load(env.db());
    QCOMPARE(v.feedLines, 4); // from the card-issue row
    // load keeps the printer name as stored, trailing blank included.
    QCOMPARE(v.printer, u"R1 "_s);
    QVERIFY(v.issue.autoPrint);
    QVERIFY(v.issue.option1);  // ticked unless exactly "1"
    QVERIFY(!v.issue.option2);
    QVERIFY(!v.recharge.autoPrint); // ticked only for "2"
    QVERIFY(v.recharge.option1);
    QVERIFY(v.recharge.option2);
    // Sale texts and copies come from the rows the test database starts with.
    QCOMPARE(v.sale.title1, u"会员消费小票"_s);
    QCOMPARE(v.sale.foot1, u"谢谢惠顾,欢迎再次光临!"_s);
    QCOMPARE(v.sale.copies, u"1"_s);
}

void ReceiptTemplateSettingsTest::saveWritesTheThreeRows_data()
{
    QTest::addColumn<bool>("rowsMissing");
    QTest::newRow("rows present") << false;
    // A missing template is created instead of reporting an update that changed nothing.
    QTest::newRow("rows missing") << true;
}

void ReceiptTemplateSettingsTest::saveWritesTheThreeRows()
{
    QFETCH(bool, rowsMissing);
    test::TestEnv env;
    exec(env.db(), u"UPDATE PrintSetPos SET by1='7', by2='8' WHERE PID='Consume'"_s);
    // Deletes the card-issue and recharge rows so save must recreate them. The sale row stays and
    // keeps its options.
    if (rowsMissing)
        exec(env.db(), u"DELETE FROM PrintSetPos WHERE PID<>'Consume'"_s);
    test::ScriptedPrompter p;
    QVERIFY(ReceiptTemplateSettings::save(env.db(), edited(), p));
    QCOMPARE(p.texts(), QStringList{u"小票打印信息设置成功."_s});
    QCOMPARE(p.entries.first().icon, Icon::Information);

    // Card-issue row: autoPrint and option 1 are true and store 2, while option 2 is false and
    // stores 1. The apostrophe survives, and feed lines and printer appear in every row.
    QCOMPARE(storedRow(env.db(), u"Fcard"_s),
             (QStringList{u"2"_s, u"2"_s, u"发卡'小票"_s, u""_s, u""_s, u""_s, u"2"_s, u"1"_s, u"5"_s, u"POS58"_s}));
    // Recharge row: autoPrint and option 1 are false and store 1, while option 2 is true and
    // stores 2.
    QCOMPARE(storedRow(env.db(), u"Addmoney"_s),
             (QStringList{u"1"_s, u"1"_s, u""_s, u""_s, u""_s, u"欢迎"_s, u"1"_s, u"2"_s, u"5"_s, u"POS58"_s}));
    // The sale row keeps its display options.
    QCOMPARE(storedRow(env.db(), u"Consume"_s),
             (QStringList{u"2"_s, u"x"_s, u""_s, u"第二行"_s, u""_s, u""_s, u"7"_s, u"8"_s, u"5"_s, u"POS58"_s}));
    // There are exactly three rows, whether they were updated or recreated.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM PrintSetPos"_s).toInt(), 3);
}

void ReceiptTemplateSettingsTest::startingPrinter_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("systemDefault");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    const QStringList two{u"Office"_s, u"POS58"_s};
    // A trimmed stored name wins when installed, otherwise the system default is used. With no
    // printers the result is empty.
    QTest::newRow("nothing stored") << two << u"Office"_s << QString() << u"Office"_s;
    QTest::newRow("stored is installed") << two << u"Office"_s << u"POS58"_s << u"POS58"_s;
    QTest::newRow("stored with blanks") << two << u"Office"_s << u" POS58  "_s << u"POS58"_s;
    QTest::newRow("stored is gone") << two << u"Office"_s << u"Old"_s << u"Office"_s;
    QTest::newRow("no printers") << QStringList{} << QString() << u"POS58"_s << QString();
}

void ReceiptTemplateSettingsTest::startingPrinter()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, systemDefault);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(ReceiptTemplateSettings::startingPrinter(installed, systemDefault, stored), expected);
}

QTEST_GUILESS_MAIN(ReceiptTemplateSettingsTest)
#include "test_receipt_template_settings.moc"
