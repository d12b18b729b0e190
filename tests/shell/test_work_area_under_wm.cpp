// A maximised list window under a real window manager (openbox on its own
// Xvfb server, both started here): it covers the main window between the top
// panel and the quick lookup group, title bars and all, and hides neither.
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "shell/main_window.h"
#include "widgets/list_window_base.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

class PlainList : public TfrmkyBase {
public:
    explicit PlainList(AppContext &ctx) : TfrmkyBase(ctx)
    {
        model()->setColumns({{.field = u"n"_s, .title = u"名称"_s}});
        model()->setQuery(ctx.db(), u"SELECT 'x' AS n"_s);
    }
};

QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The X server and window manager of this test.
class Desktop {
public:
    ~Desktop()
    {
        for (QProcess *p : {&m_wm, &m_x}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
        }
    }

    // Starts both and returns the display name ("" with the reason in `why`).
    QString start(QString *why)
    {
        for (const char *tool : {"Xvfb", "openbox", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                *why = u"%1 is not installed (scripts/setup installs it)"_s.arg(QString::fromLatin1(tool));
                return {};
            }
        }
        m_x.start(u"Xvfb"_s,
                  {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s});
        if (!m_x.waitForStarted() || !m_x.waitForReadyRead(10000)) {
            *why = u"Xvfb did not start"_s;
            return {};
        }
        const QString display = u":"_s + QString::fromLatin1(m_x.readLine().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        m_wm.setProcessEnvironment(env);
        m_wm.start(u"openbox"_s, {});
        // The window manager is in charge once it names itself on the root window.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QProcess prop;
            prop.setProcessEnvironment(env);
            prop.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
            prop.waitForFinished(3000);
            if (prop.readAll().contains("window id"))
                return display;
            QThread::msleep(100);
        }
        *why = u"openbox did not take over the display"_s;
        return {};
    }

private:
    QProcess m_x;
    QProcess m_wm;
};

} // namespace

class WorkAreaUnderWindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void maximisedListLeavesPanelsVisible();
};

void WorkAreaUnderWindowManagerTest::maximisedListLeavesPanelsVisible()
{
    test::TestEnv env;
    test::ScriptedPrompter prompter;
    TfrmVIPMain main(env.ctx, nullptr, &prompter);
    main.setGeometry(main.screen()->availableGeometry());
    main.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Decorated by the window manager: a title bar above the client area.
    QTRY_VERIFY(main.geometry().top() - main.frameGeometry().top() > 10);
    auto *topPanel = main.findChild<QWidget *>(u"topPanel"_s);
    auto *group = main.findChild<QGroupBox *>(u"lookupGroup"_s);
    QTRY_VERIFY(globalRect(group).bottom() <= main.screen()->geometry().bottom());
    main.refreshStatus();

    PlainList list(env.ctx);
    list.setPrompter(&prompter);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.showMaximized();
    QTRY_VERIFY(list.isListMaximised());
    // The frame, title bar included, starts right under the top panel and
    // ends above the quick lookup group, whose title stays in sight.
    QTRY_COMPARE(list.frameGeometry().top(), globalRect(topPanel).bottom() + 1);
    QTRY_COMPARE(list.frameGeometry().bottom(), globalRect(group).top() - 1);
    QCOMPARE(list.frameGeometry().left(), globalRect(topPanel).left());
    QCOMPARE(list.frameGeometry().right(), main.screen()->geometry().right());
    QVERIFY(prompter.entries.isEmpty());
}

int main(int argc, char **argv)
{
    Desktop desktop;
    QString why;
    const QString display = desktop.start(&why);
    if (display.isEmpty()) {
        qCritical("%s", qPrintable(why));
        return 1;
    }
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    WorkAreaUnderWindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_work_area_under_wm.moc"
