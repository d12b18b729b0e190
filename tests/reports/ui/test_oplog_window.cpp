/*
 * Drives the operation-log window TfrmCZLogGL against a log of five entries by user 7 around the
 * clock's 2026-12-13. The tests check its labels and actions, the rows it lists on opening and
 * after a query, and the prompts around export and print. times reads column 0 of the window's
 * model, and buddyText finds the label attached to a field. initTestCase replaces the desktop file
 * opener with one that does nothing, so exports never launch another program.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "reports/ui/oplog_window.h"
#include "widgets/desktop_files.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace hy;

namespace {

// Yesterday, today (midnight and later) and tomorrow's midnight, relative to
// the test clock's 2026-12-13.
void fillLog(const QSqlDatabase &db)
{
    // The log is emptied first, so only the five entries below are listed.
    exec(db, QStringLiteral("DELETE FROM OpLog"));
    exec(db, QStringLiteral("INSERT INTO Users(UserID,UserName) VALUES('7','收银员')"));
    const char *times[] = {"2026-12-12 09:00:00", "2026-12-13 00:00:00", "2026-12-13 15:20:00", "2026-12-14 00:00:00",
                           "2026-12-14 08:00:00"};
    for (const char *t : times)
        exec(db,
             QStringLiteral("INSERT INTO OpLog(UserID,PurviewID,Result,Description,OpTime)"
                            " VALUES('7',1020,'成功','充值',:t)"),
             {{QStringLiteral(":t"), QString::fromUtf8(t)}});
}

QStringList times(const TfrmCZLogGL &w)
{
    QStringList out;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << w.model()->data(w.model()->index(r, 0)).toString();
    return out;
}

QString buddyText(QWidget *window, QWidget *field)
{
    for (QLabel *l : window->findChildren<QLabel *>()) {
        // Returns the text of the first label whose buddy is field, or an empty string when there
        // is none.
        if (l->buddy() == field)
            return l->text();
    }
    return {};
}

} // namespace

class OpLogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setDesktopFileOpener([](const QString &) {});
    }
    void opensWithEveryEntry();
    void queryNarrowsToPeriod();
    void exportOfEmptyPeriodIsRefused();
    void printIsFollowedByExport();
};

void OpLogWindowTest::opensWithEveryEntry()
{
    test::TestEnv env;
    fillLog(env.db());
    TfrmCZLogGL w(env.ctx);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("操作日志"));
    // The date fields default to the clock's day and the next day, yet the opening list below
    // covers all five entries, including those outside that period.
    QCOMPARE(w.startDate()->date(), QDate(2026, 12, 13));
    QCOMPARE(w.endDate()->date(), QDate(2026, 12, 14));
    QCOMPARE(buddyText(&w, w.startDate()), QStringLiteral("开始日期:"));
    QCOMPARE(buddyText(&w, w.endDate()), QStringLiteral("结束日期:"));
    QCOMPARE(w.queryButton()->text(), QStringLiteral("查询(&F)"));
    QVERIFY(!w.actAdd()->isVisible());
    QVERIFY(!w.actModify()->isVisible());
    QVERIFY(!w.actDelete()->isVisible());
    QVERIFY(w.actExport()->isVisible());
    QCOMPARE(w.actExport()->text(), QStringLiteral("导出(&O)"));
    QCOMPARE(w.actReturn()->text(), QStringLiteral("返回(&R)"));
    // Newest first by OpTime.
    QCOMPARE(times(w), (QStringList{QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("2026-12-14 00:00:00"),
                                    QStringLiteral("2026-12-13 15:20:00"), QStringLiteral("2026-12-13 00:00:00"),
                                    QStringLiteral("2026-12-12 09:00:00")}));
    // Column 2 shows the module name for purview 1020.
    QCOMPARE(w.model()->data(w.model()->index(0, 2)).toString(), QStringLiteral("充值管理"));
}

void OpLogWindowTest::queryNarrowsToPeriod()
{
    test::TestEnv env;
    fillLog(env.db());
    TfrmCZLogGL w(env.ctx);
    w.show();
    QTest::mouseClick(w.queryButton(), Qt::LeftButton);
    // With the default dates, the 12th and 08:00 on the 14th drop out while the 14th's midnight
    // stays, so the end date counts up to its midnight.
    QCOMPARE(times(w), (QStringList{QStringLiteral("2026-12-14 00:00:00"), QStringLiteral("2026-12-13 15:20:00"),
                                    QStringLiteral("2026-12-13 00:00:00")}));
    w.endDate()->setDate(QDate(2026, 12, 13));
    QTest::mouseClick(w.queryButton(), Qt::LeftButton);
    // A start and end on the same day leave only that day's midnight.
    QCOMPARE(times(w), QStringList{QStringLiteral("2026-12-13 00:00:00")});
}

void OpLogWindowTest::exportOfEmptyPeriodIsRefused()
{
    test::TestEnv env;
    fillLog(env.db());
    test::ScriptedPrompter prompter;
    TfrmCZLogGL w(env.ctx);
    w.setPrompter(&prompter);
    w.show();
    w.startDate()->setDate(QDate(2020, 1, 1));
    w.endDate()->setDate(QDate(2020, 1, 2));
    // query() is called directly so that the 2020 period applies before the export.
    w.query();
    w.actExport()->trigger();
    // Exporting an empty list shows one notice and writes no vip.xls.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有可导出项。")});
    QCOMPARE(prompter.entries.first().caption, QStringLiteral("系统提示"));
    QVERIFY(!QFile::exists(env.ctx.path(QStringLiteral("vip.xls"))));
}

void OpLogWindowTest::printIsFollowedByExport()
{
    test::TestEnv env;
    fillLog(env.db());
    test::ScriptedPrompter prompter;
    prompter.answers << true;
    TfrmCZLogGL w(env.ctx);
    w.setPrompter(&prompter);
    w.show();
    bool previewShown = false;
    // trigger blocks while the preview runs modally; this zero-delay timer fires inside that loop,
    // records whether the active modal widget is the preview and rejects it so that trigger can
    // return.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        previewShown = preview != nullptr;
        if (preview)
            preview->reject();
    });
    w.actPrint()->trigger();
    QVERIFY(previewShown);
    // After the preview closes, the window asks to export, and the yes answer writes vip.xls.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("确认要导出数据吗？")});
    QVERIFY(QFile::exists(env.ctx.path(QStringLiteral("vip.xls"))));
}

QTEST_MAIN(OpLogWindowTest)
#include "test_oplog_window.moc"
