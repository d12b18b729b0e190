/*
 * Table-driven check of startingReceiptPrinter, which chooses a starting receipt printer from the
 * installed names, the system default and a stored name. Each row passes its three inputs to one
 * QCOMPARE against the expected name.
 */
#include "notify/receipt_printer_choice.h"

#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

class ReceiptPrinterChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void startingPrinter_data();
    void startingPrinter();
};

void ReceiptPrinterChoiceTest::startingPrinter_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("systemDefault");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    const QStringList two{u"Office"_s, u"POS58"_s};
    QTest::newRow("nothing stored") << two << u"Office"_s << QString() << u"Office"_s;
    QTest::newRow("stored is installed") << two << u"Office"_s << u"POS58"_s << u"POS58"_s;
    QTest::newRow("stored with blanks") << two << u"Office"_s << u" POS58  "_s << u"POS58"_s;
    QTest::newRow("stored is gone") << two << u"Office"_s << u"Old"_s << u"Office"_s;
    // With nothing installed and no system default, the result is empty even though a name is
    // stored. A stored name that is not installed is not returned.
    QTest::newRow("no printers") << QStringList{} << QString() << u"POS58"_s << QString();
}

void ReceiptPrinterChoiceTest::startingPrinter()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, systemDefault);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(startingReceiptPrinter(installed, systemDefault, stored), expected);
}

QTEST_GUILESS_MAIN(ReceiptPrinterChoiceTest)
#include "test_receipt_printer_choice.moc"
