// Times the till's start: from starting the program to its login window
// being mapped on the X display, against the plainest program that opens the
// same file, runs one query and shows a dialog (bench_start_plain). Run it
// on an X display (xvfb-run) on a large shop:
//
//   HUIYUAN_HOME=/tmp/bigshop huiyuan-admin init --demo --members 100000 --days 730
//       --sales-per-day 685 --goods 2000
//   xvfb-run -a bench_start /tmp/bigshop [runs]
//
// The two sides take turns at going first; one start of each is made before
// the timed ones so that both find the file in the page cache. The figures
// are the median and the range; the machine's load is printed before and
// after.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QStringLiteral("?");
}

// Starts `program` and returns the milliseconds until a top-level window is
// mapped on the display, then kills the program; -1 when none is mapped
// within a minute.
double startUntilMapped(xcb_connection_t *x, const QString &program, const QStringList &args,
                        const QProcessEnvironment &env)
{
    // Events left from an earlier run are dropped.
    while (xcb_generic_event_t *e = xcb_poll_for_event(x))
        std::free(e);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double ms = -1;
    while (t.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
        xcb_generic_event_t *e = xcb_poll_for_event(x);
        if (!e) {
            p.waitForFinished(1);
            continue;
        }
        const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(e);
        if (mapped) {
            ms = double(t.nsecsElapsed()) / 1e6;
            break;
        }
    }
    p.kill();
    p.waitForFinished();
    return ms;
}

struct Figures {
    std::vector<double> runs;
    double median() const
    {
        std::vector<double> v = runs;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_start <program folder> [runs]" << Qt::endl;
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    const QString database = home + QStringLiteral("/data/DozIrezIdo.dat");
    if (!QFileInfo::exists(database)) {
        out << "no database at " << database << Qt::endl;
        return 2;
    }
    const QString till = QStringLiteral(HY_TILL_PROGRAM);
    const QString plain = QStringLiteral(HY_PLAIN_PROGRAM);

    int screen = 0;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> x(xcb_connect(nullptr, &screen), xcb_disconnect);
    if (xcb_connection_has_error(x.get())) {
        out << "no X display (run under xvfb-run)" << Qt::endl;
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.get()));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), it.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.get());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HUIYUAN_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    out << "database " << database << " (" << QFileInfo(database).size() / (1024 * 1024) << " MB), " << runs
        << " runs each" << Qt::endl;
    out << "load before: " << load() << Qt::endl;
    Figures tillTimes, plainTimes;
    auto runTill = [&] { return startUntilMapped(x.get(), till, {}, env); };
    auto runPlain = [&] { return startUntilMapped(x.get(), plain, {database}, env); };
    runTill();
    runPlain();
    for (int i = 0; i < runs; ++i) {
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = runTill();
            b = runPlain();
        } else {
            b = runPlain();
            a = runTill();
        }
        if (a < 0 || b < 0) {
            out << "a program mapped no window (till " << a << ", plain " << b << ")" << Qt::endl;
            return 1;
        }
        tillTimes.runs.push_back(a);
        plainTimes.runs.push_back(b);
    }
    out << "load after:  " << load() << Qt::endl;
    auto line = [](const char *name, const Figures &f) {
        const auto [lo, hi] = std::minmax_element(f.runs.begin(), f.runs.end());
        out << QString::asprintf("%-34s median %8.1f ms  range %8.1f - %8.1f ms", name, f.median(), *lo, *hi)
            << Qt::endl;
    };
    line("till: exec -> login window mapped", tillTimes);
    line("plain: open, one query, dialog", plainTimes);
    out << QString::asprintf("ratio (medians) %.2f", tillTimes.median() / plainTimes.median()) << Qt::endl;
    return 0;
}
