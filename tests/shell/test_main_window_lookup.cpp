/*
 * Checks how the main window finds and shows a member from a typed card or phone number, from the
 * read button on a contact card, from one contactless poll and from a caller-ID call. It also
 * checks notes saved with Enter and how the reader is closed on exit. Each test seeds a TestEnv
 * database with a MemberCard fixture and attaches a SimulatedCardReader or SimulatedCallerId
 * before building TfrmVIPMain. It then compares the member field group and every message the
 * ScriptedPrompter recorded. Card images are built in memory from cardimage and cardlayout helpers
 * and placed in the simulator's folder before the window is shown.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/simulated_card_reader.h"
#include "fixtures/test_env.h"

#include "cards/card_layout.h"
#include "core/database.h"
#include "devices/caller_id.h"
#include "devices/simulated_caller_id.h"
#include "shell/main_window.h"
#include "widgets/looks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// qFatal ends the whole run when no field has that name, so a renamed widget fails at once.
QLineEdit *field(const QWidget &w, const QString &name)
{
    auto *f = w.findChild<QLineEdit *>(name);
    if (!f)
        qFatal("no field %s", qPrintable(name));
    return f;
}

// The texts of the group's fields, in the order of the group.
QStringList shown(const QWidget &w)
{
    QStringList out;
    // Fixed order matching the expected lists. The notes text is appended last, giving eleven
    // entries, which is why QStringList(11) stands for an empty group.
    for (const char *name :
         {"cardNo", "balance", "cardType", "name", "identityNo", "state", "points", "birthday", "telephone", "expiry"})
        out << field(w, QString::fromLatin1(name))->text();
    out << w.findChild<QPlainTextEdit *>(u"notes"_s)->toPlainText();
    return out;
}

QColor textColour(const QWidget &w, const QString &name)
{
    return field(w, name)->palette().color(QPalette::Text);
}

// Counts OpLog rows with purview 9090; exitClosesReader expects one only after a confirmed exit.
int exitRows(const QSqlDatabase &db)
{
    return scalar(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=9090"_s).toInt();
}

QByteArray sle4442CardWith(const QString &number)
{
    QByteArray image = cardimage::blankSle4442();
    const QByteArray text = cardlayout::sle4442Field(number);
    // The length cell receives the hex length of the number field; the number text itself is
    // written at its own address.
    cardimage::setSle4442Memory(image, cardlayout::sle4442LengthAddress,
                                QByteArray::fromHex(cardlayout::sle4442LengthHex(int(text.size()))));
    cardimage::setSle4442Memory(image, cardlayout::sle4442NumberAddress, text);
    return image;
}

QByteArray mifareCardWith(const QString &number)
{
    QByteArray image = cardimage::blankMifare();
    // Only the number block is written, and the rest of the image stays blank.
    cardimage::setMifareBlock(image, CardReader::numberBlock, cardlayout::mifareBlock(number));
    return image;
}

} // namespace

class MainWindowLookupTest : public QObject {
    Q_OBJECT
private slots:
    void enterLooksUp();
    void notesSavedWithEnter();
    void readButton_data();
    void readButton();
    void contactlessCardIsLookedUp_data();
    void contactlessCardIsLookedUp();
    void callerNumberGoesToTelephone();
    void exitClosesReader_data();
    void exitClosesReader();
};

void MainWindowLookupTest::enterLooksUp()
{
    test::TestEnv env;
    test::MemberCard c;
    // State, expiry and birthday are set so those three fields can be checked for the alert
    // colour.
    c.state = u"已挂失"_s;
    c.kyxq = u"2026-12-01 00:00:00"_s;
    c.birthday = u"1990-12-15"_s;
    c.notes = u"喜欢红色"_s;
    test::addMemberCard(env.db(), c);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const looks::Look &look = looks::look(looks::currentLook());

    QLineEdit *phone = field(window, u"telephone"_s);
    phone->setFocus();
    // Return in the phone field looks the member up by phone. It fills every field and moves focus
    // to cardNo with its text selected.
    QTest::keyClicks(phone, u"13812345678"_s);
    QTest::keyClick(phone, Qt::Key_Return);
    QCOMPARE(shown(window),
             (QStringList{u"80001"_s, u"1234.56"_s, u"金卡"_s, u"张晓梅"_s, u"330102199001011234"_s, u"已挂失"_s,
                          u"987"_s, u"12-15"_s, u"13812345678"_s, u"2026-12-01"_s, u"喜欢红色"_s}));
    QCOMPARE(textColour(window, u"expiry"_s), look.alert);
    QCOMPARE(textColour(window, u"state"_s), look.alert);
    QCOMPARE(textColour(window, u"birthday"_s), look.alert);
    QCOMPARE(QApplication::focusWidget(), field(window, u"cardNo"_s));
    QCOMPARE(field(window, u"cardNo"_s)->selectedText(), u"80001"_s);
    QVERIFY(prompter.entries.isEmpty());

    QLineEdit *card = field(window, u"cardNo"_s);
    // An unknown number gives one message and empties all eleven fields. It also returns the state
    // colour to the palette's text colour.
    card->setText(u"80009"_s);
    QTest::keyClick(card, Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{u"你输入的卡不正确."_s});
    QCOMPARE(shown(window), QStringList(11));
    QCOMPARE(textColour(window, u"state"_s), QApplication::palette().color(QPalette::Text));

    // "修改" opens the member window for the member of the last card found.
    auto *modify = window.findChild<QPushButton *>(u"readButton"_s);
    // After a look-up the read button is titled 修改 and calls the member editor instead of reading
    // a card.
    QCOMPARE(modify->text(), u"修改"_s);
    QVERIFY(modify->isEnabled());
    QStringList edited;
    // The editor hook records the card id instead of opening a window.
    window.setMemberEditor([&](AppContext &, QWidget *, const QString &id) { edited << id; });
    modify->click();
    QCOMPARE(prompter.lastText(), u"请输入卡号。"_s); // the last look-up failed
    QVERIFY(edited.isEmpty());
    card->setText(u"80001"_s);
    QTest::keyClick(card, Qt::Key_Return);
    modify->click();
    QCOMPARE(edited, QStringList{u"80001"_s});
}

void MainWindowLookupTest::notesSavedWithEnter()
{
    test::TestEnv env;
    test::MemberCard c;
    test::addMemberCard(env.db(), c);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *notes = window.findChild<QPlainTextEdit *>(u"notes"_s);
    // Reads BZ straight from CardInfo, so each check sees what was saved and not what the widget
    // shows.
    auto stored = [&] { return scalar(env.db(), u"SELECT BZ FROM CardInfo WHERE CardID='80001'"_s).toString(); };

    field(window, u"cardNo"_s)->setText(u"80001"_s);
    notes->setFocus();
    // Return saves the notes for the number in cardNo and leaves the text unchanged, with no
    // newline added.
    notes->insertPlainText(u"要M码"_s);
    QTest::keyClick(notes, Qt::Key_Return);
    QCOMPARE(stored(), u"要M码"_s);
    QCOMPARE(notes->toPlainText(), u"要M码"_s);
    QVERIFY(prompter.entries.isEmpty());

    // 251 copies of one CJK character go past the limit. The save is refused, focus stays in notes
    // and the stored text is kept.
    notes->setPlainText(QString(251, QChar(0x4E2D)));
    QTest::keyClick(notes, Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{u"备注信息不能超过500个汉字。"_s});
    QCOMPARE(QApplication::focusWidget(), notes);
    QCOMPARE(stored(), u"要M码"_s);

    // Clearing the prompter leaves only the next message in the comparison.
    prompter.clear();
    // With cardNo empty the save is refused and focus moves to cardNo.
    field(window, u"cardNo"_s)->clear();
    QTest::keyClick(notes, Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{u"会员卡号不能为空."_s});
    QCOMPARE(QApplication::focusWidget(), field(window, u"cardNo"_s));
}

void MainWindowLookupTest::readButton_data()
{
    QTest::addColumn<bool>("readerPresent");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("card of a member") << true << sle4442CardWith(u"80001"_s) << u"80001"_s << QStringList{};
    // 5555 belongs to no member, so the card reads but the look-up fails.
    QTest::newRow("unknown card") << true << sle4442CardWith(u"5555"_s) << QString()
                                  << QStringList{u"你输入的卡不正确."_s};
    // The card's code bytes are overwritten with 123456, which differs from the FFFFFF key the
    // test sets, so the read is refused.
    QTest::newRow("wrong security code") << true << [] {
        QByteArray image = sle4442CardWith(u"80001"_s);
        image.replace(cardimage::sle4442CodeOffset, 3, QByteArray::fromHex("123456"));
        return image;
    }() << QString() << QStringList{u"请正确插卡。"_s};
    // The reader is unplugged and no card is placed.
    QTest::newRow("no reader") << false << QByteArray() << QString()
                               << QStringList{u"请确认是否为IC卡或设备连接不正确"_s};
}

void MainWindowLookupTest::readButton()
{
    QFETCH(bool, readerPresent);
    QFETCH(QByteArray, card);
    QFETCH(QString, cardNo);
    QFETCH(QStringList, messages);
    test::TestEnv env;
    env.ctx.cardKind = u"IC4442"_s;
    env.ctx.cardKey = u"FFFFFF"_s;
    test::addMemberCard(env.db(), test::MemberCard{});
    test::SimulatedCardReader sim;
    if (!readerPresent)
        sim.unplug();
    else if (!card.isEmpty())
        QVERIFY(cardimage::placeSle4442(sim.folder(), card));
    test::ScriptedPrompter prompter;
    env.ctx.setReader(sim.shared);
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    auto *read = window.findChild<QPushButton *>(u"readButton"_s);
    // Before any look-up the button is titled 读卡.
    QCOMPARE(read->text(), u"读卡"_s);
    QVERIFY(read->isEnabled());
    read->click();
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(field(window, u"cardNo"_s)->text(), cardNo);
    // The name is filled only when a card number was found.
    QCOMPARE(field(window, u"name"_s)->text(), cardNo.isEmpty() ? QString() : u"张晓梅"_s);
}

void MainWindowLookupTest::contactlessCardIsLookedUp_data()
{
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("beeps");
    QTest::newRow("card of a member") << u"M1卡"_s << mifareCardWith(u"80001"_s) << u"张晓梅"_s << QStringList{}
                                      << true;
    QTest::newRow("unknown card") << u"M1卡"_s << mifareCardWith(u"7777"_s) << QString()
                                  << QStringList{u"卡号不正确."_s} << true;
    // A blank card gives no name, no message and no beep.
    QTest::newRow("blank card") << u"M1卡"_s << cardimage::blankMifare() << QString() << QStringList{} << false;
    QTest::newRow("no card") << u"M1卡"_s << QByteArray() << QString() << QStringList{} << false;
    // With card kind 磁条卡 the poll never touches the contactless reader.
    QTest::newRow("other card kinds never poll")
        << u"磁条卡"_s << mifareCardWith(u"80001"_s) << QString() << QStringList{} << false;
}

void MainWindowLookupTest::contactlessCardIsLookedUp()
{
    QFETCH(QString, cardKind);
    QFETCH(QByteArray, card);
    QFETCH(QString, name);
    QFETCH(QStringList, messages);
    QFETCH(bool, beeps);
    test::TestEnv env;
    env.ctx.cardKind = cardKind;
    env.ctx.cardKey = u"FFFFFFFFFFFF"_s;
    test::addMemberCard(env.db(), test::MemberCard{});
    test::SimulatedCardReader sim;
    if (!card.isEmpty())
        QVERIFY(cardimage::placeMifare(sim.folder(), card));
    test::ScriptedPrompter prompter;
    env.ctx.setReader(sim.shared);
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Journals are cleared after show, so only calls made by the poll below are checked.
    sim.clearJournals();

    // Runs one poll directly instead of waiting for the timer.
    window.pollContactlessCard();
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(field(window, u"name"_s)->text(), name);
    // beep(10) appears whenever a number was read, whether or not a member matched it.
    QCOMPARE(sim.contactless().journal().contains(u"beep(10)"_s), beeps);
    if (cardKind != u"M1卡"_s)
        QVERIFY(sim.contactless().journal().isEmpty());
}

void MainWindowLookupTest::callerNumberGoesToTelephone()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), test::MemberCard{});
    QTemporaryDir box;
    // The simulated caller ID watches a temporary folder, and ring later writes the call into that
    // same folder.
    auto callerId = std::make_shared<CallerId>(std::make_unique<SimulatedCallerId>(box.path(), 4));
    env.ctx.setCallerId(callerId);
    test::ScriptedPrompter prompter;
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    // The caller ID is not ready at construction and becomes ready once the window is shown.
    QVERIFY(!callerId->ready());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(callerId->ready());

    QVERIFY(SimulatedCallerId::ring(box.path(), u"13812345678"_s, 2));
    // The number arrives asynchronously, so QTRY_COMPARE waits for it.
    QTRY_COMPARE(field(window, u"telephone"_s)->text(), u"13812345678"_s);
    // Showing the number looks nothing up.
    QVERIFY(field(window, u"name"_s)->text().isEmpty());
    QVERIFY(prompter.entries.isEmpty());
}

void MainWindowLookupTest::exitClosesReader_data()
{
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("closed");
    // A handleAfter of 1 means any positive handle; other values are compared exactly.
    QTest::addColumn<int>("handleAfter");
    const QStringList contactOpen = {u"initComm(100)"_s, u"status"_s};
    const QStringList contactlessOpen = {u"dcInit(100,115200)"_s, u"loadKeyHex(0,9)"_s};
    QTest::newRow("IC4442, No") << u"IC4442"_s << false << contactOpen << QStringList{} << 1;
    QTest::newRow("IC4442, Yes") << u"IC4442"_s << true << contactOpen << QStringList{u"exitComm"_s} << 0;
    QTest::newRow("M1, No") << u"M1卡"_s << false << contactlessOpen << QStringList{} << 1;
    // Confirming on M1 leaves the handle at -1, while IC4442 leaves it at 0.
    QTest::newRow("M1, Yes") << u"M1卡"_s << true << contactlessOpen << QStringList{u"reset(10)"_s, u"exit"_s} << -1;
    QTest::newRow("magnetic cards open nothing") << u"磁条卡"_s << true << QStringList{} << QStringList{} << 0;
}

void MainWindowLookupTest::exitClosesReader()
{
    QFETCH(QString, cardKind);
    QFETCH(bool, yes);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, closed);
    QFETCH(int, handleAfter);
    test::TestEnv env;
    env.ctx.cardKind = cardKind;
    env.ctx.cardKey = cardKind == u"IC4442"_s ? u"FFFFFF"_s : u"FFFFFFFFFFFF"_s;
    test::SimulatedCardReader sim;
    test::ScriptedPrompter prompter;
    // The prompter answers the single exit question with yes or no.
    prompter.answers = {yes};
    env.ctx.setReader(sim.shared);
    TfrmVIPMain window(env.ctx, nullptr, &prompter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The opening calls are checked as a prefix, and any later calls are ignored.
    const QStringList journal = sim.contact().journal() + sim.contactless().journal();
    QCOMPARE(journal.mid(0, opened.size()), opened);
    sim.clearJournals();

    // F9 asks to exit. Yes closes the reader, hides the window and logs one exit row; No closes
    // nothing and logs nothing.
    QTest::keyClick(&window, Qt::Key_F9);
    QCOMPARE(prompter.texts(), QStringList{u"是否退出本系统?"_s});
    QStringList calls = sim.contact().journal() + sim.contactless().journal();
    calls.removeAll(u"card(1)"_s); // a poll tick may come between
    QCOMPARE(calls, closed);
    QCOMPARE(window.isVisible(), !yes);
    QCOMPARE(exitRows(env.db()), yes ? 1 : 0);
    if (handleAfter == 1)
        QVERIFY(sim.reader.deviceHandle > 0);
    else
        QCOMPARE(sim.reader.deviceHandle, handleAfter);
}

QTEST_MAIN(MainWindowLookupTest)
#include "test_main_window_lookup.moc"
