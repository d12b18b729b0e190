// The reminders window: the first tab loaded on showing, tabs loaded when
// chosen, the tick box written at once, and sends only to a member with a
// mobile number.
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/settings.h"
#include "devices/sms_library.h"
#include "notify/ui/reminders_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Keeps what would have been sent.
class RecordingSmsLibrary : public SmsLibrary {
public:
    // Keeps each send as its six arguments joined with '|', so a test can compare the whole call
    // in one string.
    bool Sendsms(const QString &account, const QString &password, const QString &mobile, const QString &text,
                 const QString &extra1, const QString &extra2) override
    {
        sent << account + u'|' + password + u'|' + mobile + u'|' + text + u'|' + extra1 + u'|' + extra2;
        return true;
    }
    bool Editpwd(const QString &, const QString &, const QString &) override { return true; }
    QStringList sent;
};

} // namespace

class RemindersWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnBirthdaysAcrossTheYear();
    void sendsToTheChosenMember();
};

void RemindersWindowTest::opensOnBirthdaysAcrossTheYear()
{
    // The clock is fixed at 28 December. A birthday on 2 January is then within the default 7 days
    // only if the window crosses the year boundary.
    test::TestEnv env(QDateTime(QDate(2026, 12, 28), QTime(9, 0)));
    test::MemberCard m;
    m.birthday = u"1990-01-02"_s;
    m.balance = 500;
    test::addMemberCard(env.db(), m);
    test::ScriptedPrompter p;
    TfrmCX_tx w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.tabs()->currentIndex(), 0);
    QCOMPARE(w.model(ReminderTab::Birthdays)->rowCount(), 1);
    // The birthday tab opens showing the stored number of days, 7.
    QCOMPARE(qobject_cast<QLineEdit *>(w.conditionBox(ReminderTab::Birthdays))->text(), u"7"_s);

    // Low balance with the stored 10 yuan; "统计" with the box's value.
    w.tabs()->setCurrentIndex(int(ReminderTab::LowBalance));
    QCOMPARE(w.model(ReminderTab::LowBalance)->rowCount(), 1);
    // The balance of 500 cents shows as 5.00.
    QCOMPARE(w.model(ReminderTab::LowBalance)->formatted(2, w.model(ReminderTab::LowBalance)->cellValue(0, 2)),
             u"5.00"_s);
    qobject_cast<QLineEdit *>(w.conditionBox(ReminderTab::LowBalance))->setText(u"5"_s);
    // With the box at 5, recounting lists nothing, because 5.00 is not below 5.
    w.count();
    QCOMPARE(w.model(ReminderTab::LowBalance)->rowCount(), 0);

    // The expiry date box: today + fedtkdq (10 days).
    w.tabs()->setCurrentIndex(int(ReminderTab::Expiry));
    // 28 December plus 10 days is 7 January 2027.
    QCOMPARE(qobject_cast<QDateEdit *>(w.conditionBox(ReminderTab::Expiry))->date(), QDate(2027, 1, 7));
    // The low-stock tab has no send button.
    QVERIFY(!w.sendButton(ReminderTab::LowStock));

    // Ticking "下次开机不再自动提示" is stored at once.
    QVERIFY(w.noAutoOpenBox()->isChecked());
    // Unticking stores "2" and ticking stores "1". In the reminders tests "2" makes opensAtStart
    // true, so the box reads the opposite way round, and it starts ticked because a fresh
    // environment does not open at start.
    w.noAutoOpenBox()->setChecked(false);
    QCOMPARE(settings::sysParam(env.db(), u"fedttcck"_s), u"2"_s);
    w.noAutoOpenBox()->setChecked(true);
    QCOMPARE(settings::sysParam(env.db(), u"fedttcck"_s), u"1"_s);
}

void RemindersWindowTest::sendsToTheChosenMember()
{
    // Both birthdays, 8 and 9 March, fall within the default 7 days from 7 March, so the tab lists
    // two rows.
    test::TestEnv env(QDateTime(QDate(2026, 3, 7), QTime(9, 0)));
    test::MemberCard a;
    a.cardId = u"A"_s;
    a.birthday = u"1990-03-08"_s;
    a.mobile = u"13800000001"_s;
    test::addMemberCard(env.db(), a);
    test::MemberCard b;
    b.cardId = u"B"_s;
    b.birthday = u"1990-03-09"_s;
    b.mobile = QString();
    test::addMemberCard(env.db(), b);
    test::ScriptedPrompter p;
    auto sms = std::make_shared<RecordingSmsLibrary>();
    env.ctx.setSmsLibrary(sms);
    const QStringList &sent = sms->sent;
    TfrmCX_tx w(env.ctx, nullptr, &p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model(ReminderTab::Birthdays)->rowCount(), 2);
    w.messageBox(ReminderTab::Birthdays)->setText(u"生日快乐"_s);
    // Both rows are sent to, but only A has a mobile number, so only one message is recorded. Its
    // account and password are empty because the context has none set, and both extra arguments
    // are empty.
    for (int row = 0; row < 2; ++row) {
        w.grid(ReminderTab::Birthdays)->selectRow(row);
        w.send(ReminderTab::Birthdays);
    }
    QCOMPARE(sent, QStringList{u"||13800000001|生日快乐||"_s});
    // Too long for one message.
    w.grid(ReminderTab::Birthdays)->selectRow(0);
    // 35 characters that count two bytes each make 70 bytes. The send gate refuses 70 bytes, so
    // nothing more is sent and no message is shown.
    w.messageBox(ReminderTab::Birthdays)->setText(QString(35, QChar(0x751F)));
    w.send(ReminderTab::Birthdays);
    QCOMPARE(sent.size(), 1);
    QVERIFY(p.entries.isEmpty());
}

QTEST_MAIN(RemindersWindowTest)
#include "test_reminders_window.moc"
