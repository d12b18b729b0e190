/*
 * Checks the receipt that printSaleReceipt sends to a printer for a settled sale. initTestCase
 * starts a private CUPS server with one raw queue, and init clears its jobs before each test. Each
 * test builds a shop, points the print template at that queue, settles a sale and prints it. It
 * then compares the raw job against the expected lines, GBK-encoded and ended with CR LF. A
 * template whose IsPrint is not ticked must produce no job at all.
 */
#include "fixtures/private_cups.h"
#include "fixtures/sale_fixture.h"
#include "fixtures/scripted_prompter.h"

#include "core/text_format.h"
#include "devices/cups/cups_spooler.h"
#include "devices/print_spooler.h"
#include "sales/settlement.h"

using namespace hy;
using namespace hy::checkout;

namespace {

// The same name is the raw queue made on the private server and the template's con value, so
// receipts land where printed() reads them.
const QString kQueue = QStringLiteral("Till");

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

// Builds the exact bytes the printer should receive: each line GBK-encoded and followed by CR LF,
// so a receipt is compared byte for byte.
QByteArray lines(const QStringList &l)
{
    QByteArray out;
    for (const QString &s : l)
        out += gbk::encode(s) + "\r\n";
    return out;
}

} // namespace

class SaleReceiptTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void walkInCashReceipt();
    void cardReceipt_data();
    void cardReceipt();
    void notPrintedUnlessTicked();

private:
    // Rewrites the 'Consume' template row: IsPrint from the caller, one copy, empty titles and
    // footers, and con set to kQueue. Tests pass "2" to print and "1" to expect nothing.
    void setTemplate(const QSqlDatabase &db, const QString &isPrint)
    {
        exec(db,
             u("UPDATE PrintSetPos SET IsPrint=:p,NumPrint='1',TitlePrint1='',TitlePrint2='',FootPrint1='',"
               "FootPrint2='',xyhs=0,con=:c WHERE PID='Consume'"),
             {{u(":p"), isPrint}, {u(":c"), kQueue}});
    }
    // Gives back the one job's bytes, or a readable "no job: …" or "jobs: N" text, so a failing
    // QCOMPARE shows why rather than just differing bytes.
    QByteArray printed()
    {
        if (!m_cups.waitForJobs(kQueue, 1))
            return QByteArray("no job: ") + m_cups.error().toUtf8();
        m_cups.waitIdle();
        const QList<QByteArray> jobs = m_cups.jobs(kQueue);
        return jobs.size() == 1 ? jobs[0] : QByteArray("jobs: ") + QByteArray::number(jobs.size());
    }

    test::PrivateCups m_cups;
    // One spooler serves every test; each TestEnv gets it through setSpooler before the sale is
    // printed.
    std::shared_ptr<CupsSpooler> m_spooler = std::make_shared<CupsSpooler>();
};

void SaleReceiptTest::initTestCase()
{
    QVERIFY2(m_cups.start(), qPrintable(m_cups.error()));
    QVERIFY2(m_cups.addRawQueue(kQueue), qPrintable(m_cups.error()));
}

void SaleReceiptTest::cleanupTestCase()
{
    m_cups.stop();
}

void SaleReceiptTest::init()
{
    // Waiting for idle before clearing keeps a late job from the previous test out of this test's
    // printed().
    QVERIFY2(m_cups.waitIdle(), qPrintable(m_cups.error()));
    m_cups.clearJobs();
}

void SaleReceiptTest::walkInCashReceipt()
{
    test::TestEnv env(QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7)));
    env.ctx.setSpooler(m_spooler);
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    setTemplate(env.db(), u("2"));
    SettleInput in;
    in.sale = openSale(env.ctx);
    in.card = walkIn();
    in.settings = loadSettings(env.db());
    // Two coats at 129 make the 258.00 on the receipt; the 300 of cash handed over is not printed,
    // only the amount paid.
    QVERIFY(addLine(env.ctx, p, {in.sale, shop.coat, 2, 0, 100}));
    in.mode = PaymentMode::Cash;
    in.payment.cash = 300;
    QVERIFY(settleSale(env.ctx, p, in));
    printSaleReceipt(env.ctx, p, in);
    const QString rule(29, u'-');
    QCOMPARE(printed(), lines({u(" "), rule, u("操 作 员:9999"), u("消费时间：2026/05/04 09:08:07"), rule,
                               u("名称          数量/单价  金额"), u("外套          2/129.00   258.00"), rule,
                               u("付款方式：现金支付"), u("付款金额：258.00元"), rule}));
    QVERIFY(p.entries.isEmpty());
}

// PaymentMode must be a registered metatype before cardReceipt_data can use it as a column type.
Q_DECLARE_METATYPE(hy::checkout::PaymentMode)

void SaleReceiptTest::cardReceipt_data()
{
    // hbje is stored as a shop parameter: with "2" the gift payment and gift balance lines appear,
    // with "3" they are left out.
    QTest::addColumn<QString>("hbje");
    QTest::addColumn<PaymentMode>("mode");
    QTest::addColumn<QStringList>("payLines");

    QTest::newRow("card and gift, gift printed")
        << u("2") << PaymentMode::Card
        << QStringList{u("付款方式:会员卡支付"), u("卡支付金额:150.00元"), u("赠送余额支付：20.00元"),
                       u("消费后余额：150.00元"), u("消费后赠送余额：10.00元")};
    QTest::newRow("card and gift, gift not printed")
        << u("3") << PaymentMode::Card
        << QStringList{u("付款方式:会员卡支付"), u("卡支付金额:150.00元"), u("消费后余额：150.00元")};
    QTest::newRow("combined") << u("2") << PaymentMode::Combined
                              << QStringList{u("付款方式:联合结帐"), u("卡支付:150.00元"),
                                             u("现金支付:0.00元"),   u("信用卡支付:0.00元"),
                                             u("代金券支付:0.00元"), u("赠送余额支付：20.00元")};
    // A waived sale takes no card or gift amounts, so its only payment line is the waived 170.00.
    QTest::newRow("waived") << u("2") << PaymentMode::Waived << QStringList{u("免单:170.00元")};
}

void SaleReceiptTest::cardReceipt()
{
    QFETCH(QString, hbje);
    QFETCH(PaymentMode, mode);
    QFETCH(QStringList, payLines);
    test::TestEnv env(QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7)));
    env.ctx.setSpooler(m_spooler);
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.setParam(u("hbje"), hbje);
    setTemplate(env.db(), u("2"));
    SettleInput in;
    in.sale = openSale(env.ctx);
    in.card = shop.theCard();
    in.settings = loadSettings(env.db());
    // One shirt at 200 with the card's 85 gives the 170.00 line the receipt expects.
    QVERIFY(addLine(env.ctx, p, {in.sale, shop.shirt, 1, in.card.cardType, 85}));
    in.mode = mode;
    // Card and gift amounts are set only for paying modes, matching the waived row, which expects
    // no card payment.
    if (mode != PaymentMode::Waived) {
        in.payment.card = 150;
        in.payment.gift = 20;
    }
    QVERIFY2(settleSale(env.ctx, p, in), qPrintable(p.lastText()));
    printSaleReceipt(env.ctx, p, in);
    const QString rule(29, u'-');
    QStringList expected{u(" "),
                         rule,
                         u("操 作 员:9999"),
                         u("消费时间：2026/05/04 09:08:07"),
                         rule,
                         u("名称          数量/单价  金额"),
                         u("衬衫          1/200.00   170.00"),
                         rule};
    expected << payLines;
    // The member block follows the payment lines in every row, whatever the mode.
    expected << u("会员卡号:80001") << u("会员姓名:张晓梅") << u("本次积分:17分") << u("累计积分:117分")
             << u("卡的类型:金卡") << rule;
    QCOMPARE(printed(), lines(expected));
}

void SaleReceiptTest::notPrintedUnlessTicked()
{
    test::TestEnv env;
    env.ctx.setSpooler(m_spooler);
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    setTemplate(env.db(), u("1"));
    SettleInput in;
    in.sale = openSale(env.ctx);
    in.card = walkIn();
    in.settings = loadSettings(env.db());
    // No line is added to this sale, so the amount due is set directly.
    in.due = 10;
    in.mode = PaymentMode::Cash;
    in.payment.cash = 10;
    QVERIFY(settleSale(env.ctx, p, in));
    printSaleReceipt(env.ctx, p, in);
    // The job would arrive through the CUPS server, so the test waits before checking; an
    // immediate check could pass before a stray job came in.
    QTest::qWait(300);
    QVERIFY(m_cups.jobs(kQueue).isEmpty());
    QVERIFY(p.entries.isEmpty());
}

QTEST_GUILESS_MAIN(SaleReceiptTest)
#include "test_sale_receipt.moc"
