/*
 * Drives three points windows through their widgets and public slots with a ScriptedPrompter, then
 * reads stored scores and stock back with SQL. addCards writes card 80001 with 250 points and card
 * 80002 with 100 points. Each test checks how a window reacts when the loaded card changes or an
 * input is refused, and whether the dialog ends accepted or rejected.
 */
#include "../../stock/goods_fixture.h"
#include "devices/card_reader.h"
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "points/ui/carry_over_window.h"
#include "points/ui/points_adjustment_window.h"
#include "points/ui/points_exchange_window.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hy;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

qint64 score(const QSqlDatabase &db, const QString &card)
{
    return scalar(db, QStringLiteral("SELECT CurrentScore FROM CardInfo WHERE CardID=:id"),
                  {{QStringLiteral(":id"), card}})
        .toLongLong();
}

double stockOf(const QSqlDatabase &db, int id)
{
    return scalar(db, QStringLiteral("SELECT kc FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), id}}).toDouble();
}

// Scores are in hundredths: 25000 and 10000 load as 250 and 100 points. jzgz is then set to 100 on
// every RebateInfo row.
void addCards(const QSqlDatabase &db)
{
    test::MemberCard a;
    a.currentScore = 25000;
    test::addMemberCard(db, a);
    test::MemberCard b;
    b.cardId = QStringLiteral("80002");
    b.currentScore = 10000;
    test::addMemberCard(db, b);
    exec(db, QStringLiteral("UPDATE RebateInfo SET jzgz=100"));
}

} // namespace

class TestPointsWindows : public QObject {
    Q_OBJECT
private slots:
    void adjustmentDropsTheCardWhenAnotherNumberIsTyped();
    void carryOverShowsAllPointsAgainWhenTooManyAreAsked();
    void exchangeWindowFollowsTheLoadedCard();
};

// Return loads 80001. One more digit turns the number into 800012, which drops the loaded card and
// clears its points, so book() refuses with a message, the score is unchanged and the dialog stays
// Rejected.
void TestPointsWindows::adjustmentDropsTheCardWhenAnotherNumberIsTyped()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    addCards(db);
    CardReader reader;
    Tfaddjf w(env.ctx, reader);
    w.setPrompter(&p);
    // Without a reader kind there is no read button and no poll.
    QVERIFY(!w.readButton()->isVisibleTo(&w));
    QTest::keyClicks(w.cardNoEdit(), QStringLiteral("80001"));
    QTest::keyClick(w.cardNoEdit(), Qt::Key_Return);
    QVERIFY(w.loadedCard());
    QCOMPARE(w.currentPointsEdit()->text(), QStringLiteral("250.00"));
    // Typing a digit more names another card.
    QTest::keyClick(w.cardNoEdit(), Qt::Key_2);
    QVERIFY(!w.loadedCard());
    QVERIFY(w.currentPointsEdit()->text().isEmpty());
    w.pointsBox()->setValue(10);
    w.book();
    QCOMPARE(p.texts(), QStringList{QStringLiteral("请输入会员卡号.")});
    QCOMPARE(score(db, QStringLiteral("80001")), 25000);
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

// Loading 80002 fills the box with all 100 points. Asking for 150 is refused and the box is reset
// to 100, so the second book() confirms 100.00 and sets the score to 0.
void TestPointsWindows::carryOverShowsAllPointsAgainWhenTooManyAreAsked()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    addCards(db);
    CardReader reader;
    Tfaddjfjz w(env.ctx, reader);
    w.setPrompter(&p);
    // The expiry edit starts at the test clock's date.
    QCOMPARE(w.expiryEdit()->text(), QStringLiteral("2026-12-13"));
    w.cardNoEdit()->setText(QStringLiteral("80002"));
    w.loadCard();
    QCOMPARE(w.pointsBox()->value(), 100.0);
    w.pointsBox()->setValue(150);
    w.book();
    QCOMPARE(p.texts(), QStringList{QStringLiteral("结转积分不能大于可用积分")});
    QCOMPARE(w.pointsBox()->value(), 100.0);
    p.clear();
    p.answers = {true};
    w.book();
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("确认要结转[100.00]分?"), QStringLiteral("结转成功。")}));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(score(db, QStringLiteral("80002")), 0);
}

// The first exchange() has no card, so it shows its message, then asks the verifier. The verifier
// loads 80002 with 100 points and its one goods row, and nothing is exchanged. The second
// exchange() of 1 piece at 100 points uses all 100 points, adds one exchanged row and takes the
// stock from 5 to 4.
void TestPointsWindows::exchangeWindowFollowsTheLoadedCard()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    addCards(db);
    const int g = test::addGoodsRow(db, {.code = QStringLiteral("DH1"), .name = QStringLiteral("围巾"), .quantity = 5});
    exec(db, QStringLiteral("UPDATE spinfo SET dhsp='允许', dhjf=100"));
    CardReader reader;
    Tfrmxf_jfth w(env.ctx, reader);
    w.setPrompter(&p);
    QStringList verified;
    // The member presents card 80002 in the verification dialog.
    w.setCardVerifier([&](QWidget *) -> std::optional<QString> {
        verified << QStringLiteral("asked");
        return QStringLiteral("80002");
    });
    w.exchange();
    QCOMPARE(p.texts(), QStringList{QStringLiteral("请先选择会员卡号。")});
    // The verifier is asked exactly once.
    QCOMPARE(verified.size(), 1);
    QCOMPARE(w.cardNoEdit()->text(), QStringLiteral("80002"));
    QCOMPARE(w.pointsEdit()->text(), QStringLiteral("100"));
    QCOMPARE(w.goodsModel()->rowCount(), 1);
    QCOMPARE(score(db, QStringLiteral("80002")), 10000); // the exchange itself did not go on

    w.quantityBox()->setValue(1);
    w.exchange();
    QCOMPARE(w.pointsEdit()->text(), QStringLiteral("0"));
    QCOMPARE(w.exchangedModel()->rowCount(), 1);
    QCOMPARE(stockOf(db, g), 4.0);
}

QTEST_MAIN(TestPointsWindows)
#include "test_points_windows.moc"
