/*
 * Checks the shift handover figures and the printed handover receipt against golden files,
 * printing through a private CUPS server with a raw queue. initTestCase starts the server once.
 * init gives each test a fresh fixture environment clocked at 10:00 on 2026-12-13, whose context
 * prints through the shared spooler, and it waits for and clears old jobs. figureLines and
 * readable turn figures and receipt bytes into text lines for comparison. setIssueTemplate edits
 * the card-issue print template, which decides whether the handover prints and on which queue.
 */
#include "fixtures/private_cups.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "report_fixture.h"

#include "core/database.h"
#include "core/text_format.h"
#include "devices/cups/cups_spooler.h"
#include "reports/shift_handover.h"

#include <QtTest>

using namespace hy;
using namespace hy::reports;

namespace {

const QString kQueue = QStringLiteral("Receipt");
const QDateTime kMidnight(QDate(2026, 12, 13), QTime(0, 0));
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

QStringList figureLines(const ShiftFigures &f)
{
    // Counts go through fixed2 too, so every figure is formatted the same way in the golden file.
    const auto n = [](double v) { return fmt::fixed2(v); };
    return {
        QStringLiteral("发卡 %1 %2 %3 %4").arg(n(f.issueAmount), n(f.issueGift), n(f.issueDeposit), n(f.issueCount)),
        QStringLiteral("充值 %1 %2 %3").arg(n(f.rechargeAmount), n(f.rechargeGift), n(f.rechargeCount)),
        QStringLiteral("购次 %1 %2").arg(n(f.itemAmount), n(f.itemCount)),
        QStringLiteral("退卡 %1 %2 %3").arg(n(f.returnBalance), n(f.returnDeposit), n(f.returnCount)),
        QStringLiteral("结转 %1 %2 %3").arg(n(f.carryPoints), n(f.carryAmount), n(f.carryCount)),
        QStringLiteral("消费 %1 %2 %3").arg(n(f.cardSales), n(f.cashSales), n(f.salesCount)),
        QStringLiteral("消费总额 %1 现金总和 %2").arg(n(f.salesTotal()), n(f.cashTotal()))};
}

// The receipt as readable text: the double-byte mode switches and printer
// commands in braces, GBK text decoded, line feeds kept.
QStringList readable(const QByteArray &bytes)
{
    QString out;
    // Text bytes are collected and decoded only at a command, a line feed or the end, so the two
    // bytes of a GBK character are never split.
    QByteArray text;
    const auto flush = [&] {
        out += gbk::decode(text);
        text.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        // 0x1c and the byte after it become {CN} when that byte is '&' and {EN} otherwise; both
        // bytes are consumed.
        if (b == 0x1c && i + 1 < bytes.size()) {
            flush();
            out += bytes.at(i + 1) == '&' ? QStringLiteral("{CN}") : QStringLiteral("{EN}");
            ++i;
        } else if (b == 0x1b && i + 1 < bytes.size()) {
            flush();
            // ESC shows the following byte as a number; when that byte is '2', one more byte
            // follows as its argument, so ESC '2' 0x19 reads {ESC 50 25}.
            out += QStringLiteral("{ESC %1").arg(static_cast<unsigned char>(bytes.at(i + 1)));
            ++i;
            if (bytes.at(i) == '2' && i + 1 < bytes.size())
                out += QStringLiteral(" %1").arg(static_cast<unsigned char>(bytes.at(++i)));
            out += QLatin1Char('}');
        } else if (b == '\n') {
            flush();
            out += QLatin1Char('\n');
        } else {
            // A 0x1c or 0x1b with nothing after it also lands here and is kept as text.
            text += bytes.at(i);
        }
    }
    flush();
    // A receipt that ends in a line feed gives an empty last element.
    return out.split(QLatin1Char('\n'));
}

void setIssueTemplate(const QSqlDatabase &db, const QString &isPrint, int xyhs)
{
    // The statement also points the template's con at the test queue, so a printed job lands where
    // m_cups collects it.
    exec(db, QStringLiteral("UPDATE PrintSetPos SET IsPrint=:p, xyhs=:x, con=:con WHERE PID='Fcard'"),
         QVariantMap{{QStringLiteral(":p"), isPrint}, {QStringLiteral(":x"), xyhs}, {QStringLiteral(":con"), kQueue}});
}

} // namespace

class ShiftHandoverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_cups.start(), qPrintable(m_cups.error()));
        QVERIFY2(m_cups.addRawQueue(kQueue), qPrintable(m_cups.error()));
    }
    void init()
    {
        m_env = std::make_unique<test::TestEnv>(kNow);
        m_env->ctx.setSpooler(m_spooler);
        test::fillReportFixture(m_env->db());
        // Waiting for idle before clearing keeps a late job from an earlier test out of this
        // test's job list.
        QVERIFY(m_cups.waitIdle());
        m_cups.clearJobs();
    }
    void cleanup() { m_env.reset(); }

    void figures();
    void printsHandoverReceipt();
    void printsOnlyWhenTheIssueReceiptPrints();

private:
    test::PrivateCups m_cups;
    // One spooler lives for the whole class and is handed to each new environment.
    std::shared_ptr<CupsSpooler> m_spooler = std::make_shared<CupsSpooler>();
    std::unique_ptr<test::TestEnv> m_env;
};

void ShiftHandoverTest::figures()
{
    // All operators, one operator (never "10" for "1"), and an empty period.
    QStringList out;
    for (const auto &[name, period] :
         {std::pair{"all operators, today so far", ShiftPeriod{QString(), kMidnight, kNow}},
          std::pair{"operator 1", ShiftPeriod{QStringLiteral("1"), kMidnight, kNow}},
          std::pair{"operator 10", ShiftPeriod{QStringLiteral("10"), kMidnight, kNow}},
          std::pair{"a period without records", ShiftPeriod{QString(), kNow.addDays(1), kNow.addDays(2)}}}) {
        out << QStringLiteral("== ") + QString::fromUtf8(name) << figureLines(shiftFigures(m_env->db(), period));
    }
    QString diff;
    QVERIFY2(
        test::matchesGolden(QStringLiteral(QT_TESTCASE_SOURCEDIR "/reports/golden/shift_handover.txt"), out, &diff),
        qPrintable(diff));
}

void ShiftHandoverTest::printsHandoverReceipt()
{
    // The golden receipt assumes this config, with RowLength 16 and YS 0.
    m_env->ctx.setConfig(Config::parse("[Pos]\nRowLength=16\nYS=0\n"));
    // With IsPrint '2', printShiftHandover prints; the next test shows that '1' stops it.
    setIssueTemplate(m_env->db(), QStringLiteral("2"), 2);

    const ShiftFigures f = shiftFigures(m_env->db(), {QStringLiteral("1"), kMidnight, kNow});
    test::ScriptedPrompter prompter;
    QVERIFY(printShiftHandover(m_env->ctx, prompter, f));
    QVERIFY2(m_cups.waitForJobs(kQueue, 1), qPrintable(m_cups.error()));
    const QByteArray job = m_cups.jobs(kQueue).first();
    // Printing raises no prompt.
    QVERIFY(prompter.entries.isEmpty());
    // Initialise, line spacing, then the title in double-byte mode.
    QVERIFY(job.startsWith(QByteArray("\x1b@\x1b\x32\x19\x1c&", 7) + gbk::encode(QStringLiteral("交班信息表")) + '\n'));
    QString diff;
    QVERIFY2(test::matchesGolden(QStringLiteral(QT_TESTCASE_SOURCEDIR "/reports/golden/shift_handover_receipt.txt"),
                                 readable(job), &diff),
             qPrintable(diff));
}

void ShiftHandoverTest::printsOnlyWhenTheIssueReceiptPrints()
{
    setIssueTemplate(m_env->db(), QStringLiteral("1"), 0);
    test::ScriptedPrompter prompter;
    // With IsPrint '1', printShiftHandover returns false, sends no job and asks nothing.
    QVERIFY(!printShiftHandover(m_env->ctx, prompter, shiftFigures(m_env->db(), {QString(), kMidnight, kNow})));
    // Waiting for idle before reading the queue keeps a job still in flight from being missed.
    QVERIFY(m_cups.waitIdle());
    QVERIFY(m_cups.jobs(kQueue).isEmpty());
    QVERIFY(prompter.entries.isEmpty());
}

QTEST_GUILESS_MAIN(ShiftHandoverTest)
#include "test_shift_handover.moc"
