// Two till windows on one server database selling on the same member card
// at once, each window in a process of its own (this program started again
// with HY_TILL_WINDOW set), as two tills of a shop. Neither may take more
// than the card holds; the one that finds the money gone is told so.
#include "fixtures/ledger.h"
#include "fixtures/sale_fixture.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "fixtures/till_process.h"

#include "sales/ui/checkout_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace hy;

namespace {

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

constexpr int kWindows = 2;
constexpr int kRounds = 10;
const char *const kCard = "80001";
const char *const kGoodsCode = "3001";
constexpr qint64 kPriceCents = 1000; // 10.00, 8.50 at the card's 85 %
constexpr qint64 kDueCents = 850;
// Eleven sales' worth: five rounds in which both tills sell, a sixth in
// which only one can, then an empty card.
constexpr qint64 kOpeningCents = 11 * kDueCents;

// What a till may say when the card cannot pay: it held too little when
// the window read it, or another till took the money since.
bool isRefusal(const QString &text)
{
    return text == u("主帐户不能透支消费") || text == u("卡金支付金额不足，请使用其它方式结帐") ||
           text == u("卡金额不足，使用联合结帐") ||
           (text.startsWith(u("卡内余额已变为")) && text.endsWith(u("元,主帐户不能透支消费")));
}

// One till, round after round: opens the checkout window on the shared card
// (which reads what the card holds) and adds one goods, says "ready", waits
// for "go" (the other till has read the card too), presses F5 and closes
// the window. Prints "settled refused" and then every message a refused
// sale showed, one per line.
int runWindow(int index)
{
    AppContext ctx(std::make_shared<SystemClock>());
    if (!test::openTillProcess(ctx, index))
        return 1;
    QTextStream out(stdout);
    QTextStream in(stdin);
    int settled = 0, refused = 0;
    QStringList told;
    for (int i = 0; i < kRounds; ++i) {
        test::ScriptedPrompter p;
        Tfrmxf_KXF w(
            ctx, [](QWidget *) { return std::optional<QString>(QString::fromLatin1(kCard)); },
            [](const QString &, const QString &) {}, nullptr, &p);
        w.show();
        QApplication::setActiveWindow(&w);
        auto *name = w.findChild<QLineEdit *>(u("fedtName"));
        auto *code = w.findChild<QLineEdit *>(u("fedtCode"));
        // The card is chosen once the window shows.
        if (!name || !code || !QTest::qWaitFor([&] { return !name->text().isEmpty(); }, 5000)) {
            qWarning("till %d: the window did not take the card", index);
            return 1;
        }
        QTest::keyClicks(code, QString::fromLatin1(kGoodsCode));
        QTest::keyClick(code, Qt::Key_F2);
        out << "ready" << Qt::endl;
        if (in.readLine() != u("go"))
            return 1;
        p.clear();
        QTest::keyClick(code, Qt::Key_F5);
        if (w.isSettled() && p.texts() == QStringList{u("消费完成。")}) {
            ++settled;
        } else if (!w.isSettled() && p.texts().size() == 1 && isRefusal(p.lastText())) {
            ++refused;
            told << p.lastText();
            w.reject(); // the sale is dropped, its stock given back
        } else {
            qWarning("till %d: unexpected: %s", index, qPrintable(p.texts().join(u(" / "))));
            return 1;
        }
    }
    out << settled << ' ' << refused << Qt::endl;
    for (const QString &t : told)
        out << t << Qt::endl;
    Database::close();
    return 0;
}

} // namespace

class TwoTillWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void neverOverdrawTheCard();
};

void TwoTillWindowsTest::neverOverdrawTheCard()
{
    test::TestEnv env;
    QVERIFY2(env.onServer(), "two tills share a database only on a server");
    test::SaleShop shop(env);
    shop.setBalance(kOpeningCents);
    shop.setGift(0);
    test::bookOpening(env.db(), u(kCard));
    const double stock = 1000;
    const int goods = shop.addGoods(QString::fromLatin1(kGoodsCode), u("围巾"), kPriceCents / 100.0, 4, stock);

    const QList<QProcess *> tills =
        test::startTillProcesses(this, kWindows, u("HY_TILL_WINDOW"), env.ctx.config().database.name);
    // Each round both windows have read the card before either settles.
    for (int round = 0; round < kRounds; ++round) {
        for (QProcess *p : tills) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(30000), p->readAllStandardError().right(2000).constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        for (QProcess *p : tills)
            p->write("go\n");
    }
    int settled = 0, refused = 0;
    QStringList told;
    for (QProcess *p : tills) {
        QVERIFY(p->waitForFinished(100000));
        // What the till said, without the offscreen platform's chatter.
        const QStringList said = QString::fromUtf8(p->readAllStandardError()).split(QLatin1Char('\n'));
        QVERIFY2(p->exitCode() == 0, qPrintable(said.filter(u("till")).join(QLatin1Char('\n'))));
        QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        const QStringList counts = lines.takeFirst().split(QLatin1Char(' '));
        QCOMPARE(counts.size(), 2);
        settled += counts.at(0).toInt();
        refused += counts.at(1).toInt();
        told << lines;
    }
    QCOMPARE(settled + refused, kWindows * kRounds);
    QCOMPARE(told.size(), refused);

    // All the card held was sold and not a cent more: in the sixth round one
    // till won and the other was told the money had gone meanwhile.
    QCOMPARE(settled, int(kOpeningCents / kDueCents));
    QCOMPARE(told.filter(u("卡内余额已变为0.00元,主帐户不能透支消费")).size(), 1);
    const qint64 balance = shop.card(u("Balance")).toLongLong();
    QCOMPARE(balance, kOpeningCents - settled * kDueCents);
    QVERIFY(balance >= 0);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeMaster WHERE CardID=:c"), {{u(":c"), u(kCard)}}).toInt(),
             settled);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeMaster WHERE CardID=:p"),
                    {{u(":p"), checkout::pendingMarker()}})
                 .toInt(),
             0);
    QCOMPARE(shop.stock(goods), stock - settled);
    QVERIFY_LEDGER(env.db());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("HY_TILL_WINDOW")) {
        QApplication app(argc, argv);
        return runWindow(qEnvironmentVariableIntValue("HY_TILL_WINDOW"));
    }
    QApplication app(argc, argv);
    TwoTillWindowsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_two_till_windows.moc"
