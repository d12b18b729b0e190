/*
 * Drives three card windows with a ScriptedPrompter in place of message boxes, then checks the
 * rows they list and what their action button writes to the database. Each test seeds cards
 * through addMemberCard, searches from a field and then clicks the action with a scripted yes.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "cards/ui/card_change_window.h"
#include "cards/ui/card_return_window.h"
#include "cards/ui/loss_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

class CardWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void enterSearchesAndTheActionActsOnTheSelectedRow();
    void returnNoteEnterSearches();
    void changeClearsANumberInUse();
};

void CardWindowsTest::enterSearchesAndTheActionActsOnTheSelectedRow()
{
    test::TestEnv env;
    // Two numbers share the prefix 500 and one doesn't, so the search on 500 below lists 2 rows.
    for (const char *id : {"5001", "5002", "6001"}) {
        test::MemberCard m;
        m.cardId = QString::fromLatin1(id);
        test::addMemberCard(env.db(), m);
    }
    CardReader reader;
    Tfrmguashi window(env.ctx, reader);
    test::ScriptedPrompter p;
    window.setPrompter(&p);
    QCOMPARE(window.model()->rowCount(), 0); // empty before the first search
    window.cardIdField()->setText(u"500"_s);
    QTest::keyClick(window.cardIdField(), Qt::Key_Return);
    QCOMPARE(window.model()->rowCount(), 2);
    // The confirmation names 5002, the selected second row, so the action follows the selection
    // rather than the first row.
    window.grid()->selectRow(1);
    p.answers = {true};
    window.actionButton()->click();
    QCOMPARE(p.entries.first().text, u"是否挂失<5002>这张卡?"_s);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(scalar(env.db(), u"SELECT CardState FROM CardInfo WHERE CardID='5002'"_s).toString(), u"已挂失"_s);
}

void CardWindowsTest::returnNoteEnterSearches()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    CardReader reader;
    Tfrmkillka window(env.ctx, reader);
    test::ScriptedPrompter p;
    window.setPrompter(&p);
    // Enter in the empty note field runs a search that lists the single card, and the note typed
    // afterwards is saved into that card's BZ.
    QTest::keyClick(window.noteField(), Qt::Key_Return);
    QCOMPARE(window.model()->rowCount(), 1);
    window.noteField()->setText(u"不再使用"_s);
    p.answers = {true};
    window.actionButton()->click();
    QCOMPARE(p.lastText(), u"卡操作成功，退卡完成。"_s);
    QCOMPARE(scalar(env.db(), u"SELECT BZ FROM CardInfo"_s).toString(), u"不再使用"_s);
}

void CardWindowsTest::changeClearsANumberInUse()
{
    test::TestEnv env;
    test::MemberCard a;
    a.cardId = u"5001"_s;
    test::addMemberCard(env.db(), a);
    test::MemberCard b;
    b.cardId = u"5002"_s;
    test::addMemberCard(env.db(), b);
    CardReader reader;
    TfrmchanCard window(env.ctx, reader);
    test::ScriptedPrompter p;
    window.setPrompter(&p);
    QCOMPARE(window.newTypeField()->currentText(), u"金卡"_s);
    window.cardIdField()->setText(u"5001"_s);
    window.searchButton()->click();
    QCOMPARE(window.model()->rowCount(), 1);
    window.newCardField()->setText(u"5002"_s);
    p.answers = {true};
    window.actionButton()->click();
    // A new number already held by 5002 is refused and the field cleared; a fresh yes then lets
    // the free number 9001 complete and accept the dialog.
    QCOMPARE(p.lastText(), u"新卡卡号已存在,请重新输入."_s);
    QVERIFY(window.newCardField()->text().isEmpty());
    window.newCardField()->setText(u"9001"_s);
    p.answers = {true};
    window.actionButton()->click();
    QCOMPARE(p.lastText(), u"换卡操作成功."_s);
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

QTEST_MAIN(CardWindowsTest)
#include "test_card_lifecycle_windows.moc"
