// Several tills on one server database selling on the same cards and goods
// at once: each till is a process of its own (this program started again
// with HY_TILL_WORKER set), as in a shop.
#include "fixtures/ledger.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "fixtures/till_process.h"

#include "cards/ledger.h"
#include "sales/checkout.h"
#include "sales/settlement.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace hy;
using namespace hy::checkout;

namespace {

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

constexpr int kTills = 4;
constexpr int kSalesPerTill = 350;
const QStringList kCards = {u("90001"), u("90002"), u("90003")};

// One till: sells one goods at a time to a random card of the shared ones,
// paying by card whatever the card held when it was read. Another till may
// have taken the money since: the settlement is then refused and the sale
// dropped. Prints "settled refused".
int runTill(int index)
{
    AppContext ctx(std::make_shared<SystemClock>());
    if (!test::openTillProcess(ctx, index))
        return 1;
    const QStringList goods = qEnvironmentVariable("HY_TILL_GOODS").split(QLatin1Char(','));
    QRandomGenerator rng(static_cast<quint32>(index + 1));
    int settled = 0, refused = 0;
    for (int i = 0; i < kSalesPerTill; ++i) {
        test::ScriptedPrompter p;
        SettleInput in;
        in.sale = openSale(ctx);
        const QString cardId = kCards.at(static_cast<int>(rng.bounded(kCards.size())));
        in.card = *loadCard(ctx, cardId);
        in.settings = loadSettings(ctx.db());
        const int item = goods.at(static_cast<int>(rng.bounded(goods.size()))).toInt();
        if (!addLine(ctx, p, {in.sale, item, 1, in.card.cardType, in.card.defaultDiscount})) {
            qWarning("till %d: line not added: %s", index, qPrintable(p.lastText()));
            return 1;
        }
        const Totals t = totals(ctx.db(), in.sale, in.settings);
        in.due = t.due;
        in.mode = PaymentMode::Card;
        in.payment.card = t.due;
        if (in.card.balance < t.due) {
            // Empty as read: the till asks for cash instead; not this test.
            dropSale(ctx, in.sale, cardId);
            ++refused;
            continue;
        }
        if (settleSale(ctx, p, in)) {
            ++settled;
        } else {
            dropSale(ctx, in.sale, cardId);
            ++refused;
        }
    }
    QTextStream(stdout) << settled << ' ' << refused << Qt::endl;
    Database::close();
    return 0;
}

} // namespace

class SeveralTillsTest : public QObject {
    Q_OBJECT
private slots:
    void tillsSellOnTheSameCardsAndGoods();
};

void SeveralTillsTest::tillsSellOnTheSameCardsAndGoods()
{
    test::TestEnv env;
    QVERIFY2(env.onServer(), "several tills share a database only on a server");
    QSqlDatabase db = env.db();
    exec(db, u("UPDATE SysParameters SET PValue='1' WHERE PName='fedtzdjz'"));
    for (const QString &id : kCards) {
        test::MemberCard c;
        c.cardId = id;
        c.balance = 150000; // 1500.00: less than the tills try to spend
        c.currentScore = 0;
        test::addMemberCard(db, c);
        test::bookOpening(db, id);
    }
    QStringList goods;
    const double stock = 100000;
    for (int i = 0; i < 3; ++i)
        goods << scalar(db,
                        u("INSERT INTO spinfo(spmc,jm,dw,jj,sj,kc,jrkc,jy,lbid) VALUES(:n,:c,'件',3,:sj,:kc,"
                          "'库存商品','上架',1) RETURNING id"),
                        {{u(":n"), u("商品%1").arg(i)},
                         {u(":c"), u("G%1").arg(i)},
                         {u(":sj"), 7 + 3 * i},
                         {u(":kc"), stock}})
                     .toString();

    QProcessEnvironment goodsToSell;
    goodsToSell.insert(u("HY_TILL_GOODS"), goods.join(QLatin1Char(',')));
    const QList<QProcess *> tills =
        test::startTillProcesses(this, kTills, u("HY_TILL_WORKER"), env.ctx.config().database.name, goodsToSell);
    int settled = 0, refused = 0;
    for (QProcess *p : tills) {
        QVERIFY(p->waitForFinished(110000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        const QStringList counts = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        QCOMPARE(counts.size(), 2);
        settled += counts.at(0).toInt();
        refused += counts.at(1).toInt();
    }
    QCOMPARE(settled + refused, kTills * kSalesPerTill);
    // The cards ran dry while the tills sold: some sales had to be refused.
    QVERIFY(refused > 0);
    QVERIFY(settled > 300);

    // No card below zero, every sale once, no pending sale left.
    QCOMPARE(scalar(db, u("SELECT count(*) FROM CardInfo WHERE Balance<0 OR zsje<0")).toInt(), 0);
    QCOMPARE(scalar(db, u("SELECT count(*) FROM ConsumeMaster WHERE CardID IN ('90001','90002','90003')")).toInt(),
             settled);
    QCOMPARE(scalar(db, u("SELECT count(DISTINCT ConsumeSN) FROM ConsumeMaster")).toInt(),
             scalar(db, u("SELECT count(*) FROM ConsumeMaster")).toInt());
    QCOMPARE(scalar(db, u("SELECT count(*) FROM ConsumeMaster WHERE CardID=:p"), {{u(":p"), pendingMarker()}}).toInt(),
             0);
    // Stock is what it was less what the settled sales took.
    for (const QString &g : goods) {
        const double sold =
            scalar(db, u("SELECT coalesce(sum(Num),0) FROM ConsumeDetail WHERE ConsumeItemID=:g"), {{u(":g"), g}})
                .toDouble();
        QCOMPARE(scalar(db, u("SELECT kc FROM spinfo WHERE id=:g"), {{u(":g"), g}}).toDouble(), stock - sold);
    }
    // And the books hold: every card's money is its journal and its sales.
    QVERIFY_LEDGER(db);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("HY_TILL_WORKER")) {
        QCoreApplication app(argc, argv);
        return runTill(qEnvironmentVariableIntValue("HY_TILL_WORKER"));
    }
    QCoreApplication app(argc, argv);
    SeveralTillsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_several_tills.moc"
