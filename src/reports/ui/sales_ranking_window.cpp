/*
 * A dialog with two side-by-side halves, morning and afternoon, each built by buildHalf into a
 * Half holding its goods-name box, period, sortable grid, export button and two read-only totals.
 * One query button runs runQuery, which loads both halves in turn, each from its own boxes and
 * period. Each half's export button exports only its own grid.
 */
#include "sales_ranking_window.h"

#include "core/db_error.h"
#include "core/spreadsheet_export.h"
#include "core/text_format.h"
#include "period_fields.h"
#include "query_grid.h"
#include "reports/report_queries.h"
#include "reports/sales_ranking.h"
#include "widgets/desktop_files.h"
#include "widgets/message_box_prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfrmxlphb::Tfrmxlphb(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tfrmxlphb"));
    setWindowTitle(QStringLiteral("销量排行榜"));

    // m_halves[0] is the morning and m_halves[1] the afternoon; exportHalf and the accessors rely
    // on these indices.
    auto *halves = new QHBoxLayout;
    halves->addWidget(
        buildHalf(m_halves[0], QStringLiteral("上午查询"), QStringLiteral("上午(&S)"), QStringLiteral("morning")));
    halves->addWidget(
        buildHalf(m_halves[1], QStringLiteral("下午查询"), QStringLiteral("下午(&X)"), QStringLiteral("afternoon")));

    m_fbtnQuery = new QPushButton(QStringLiteral("统计(&T)"), this);
    m_fbtnQuery->setObjectName(QStringLiteral("fbtnQuery"));
    m_fbtnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_fbtnClose->setObjectName(QStringLiteral("fbtnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // buildHalf parents the export buttons to the dialog, not the group box, so they are laid out
    // here in the bottom row with the other buttons.
    for (QPushButton *b : {m_fbtnQuery, m_halves[0].exportButton, m_halves[1].exportButton, m_fbtnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(halves, 1);
    layout->addLayout(buttons);
    resize(1200, 620);

    connect(m_fbtnQuery, &QPushButton::clicked, this, &Tfrmxlphb::runQuery);
    connect(m_halves[0].exportButton, &QPushButton::clicked, this, [this] { exportHalf(0); });
    connect(m_halves[1].exportButton, &QPushButton::clicked, this, [this] { exportHalf(1); });
    connect(m_fbtnClose, &QPushButton::clicked, this, &QDialog::close);

    // Today's morning and afternoon; the grids stay empty until "统计".
    const QDate today = ctx.clock().today();
    // Both periods come from the clock's today, and the totals read 0 in fixed2 form until the
    // first count.
    const reports::RankingHalf periods[2] = {reports::morningOf(today), reports::afternoonOf(today)};
    for (int i = 0; i < 2; ++i) {
        m_halves[i].start->setValue(periods[i].from);
        m_halves[i].end->setValue(periods[i].to);
        m_halves[i].card->setText(fmt::fixed2(0));
        m_halves[i].cash->setText(fmt::fixed2(0));
    }
}

Tfrmxlphb::~Tfrmxlphb() = default;

// Fills h and returns its group box for the caller to lay out. Both halves reuse the object names
// "fedtGoodsName", "start" and "end"; only their parent group, named by name, tells them apart.
// The export button is named name plus "Export", e.g. "morningExport".
QWidget *Tfrmxlphb::buildHalf(Half &h, const QString &title, const QString &exportCaption, const QString &name)
{
    auto *box = new QGroupBox(title, this);
    box->setObjectName(name);
    auto *form = new QGridLayout;
    auto *nameLabel = new QLabel(QStringLiteral("商品名称："), box);
    h.goodsName = new QLineEdit(box);
    h.goodsName->setObjectName(QStringLiteral("fedtGoodsName"));
    nameLabel->setBuddy(h.goodsName);
    form->addWidget(nameLabel, 0, 0, Qt::AlignRight);
    form->addWidget(h.goodsName, 0, 1, 1, 2);
    h.start = std::make_unique<PeriodEnd>(QStringLiteral("开始："), QStringLiteral("start"), box);
    h.end = std::make_unique<PeriodEnd>(QStringLiteral("结束："), QStringLiteral("end"), box);
    h.start->addTo(form, 1, 0);
    h.end->addTo(form, 2, 0);
    form->setColumnStretch(3, 1);

    h.grid = new QueryGrid(box);
    h.grid->setColumns(reports::rankingColumns());
    h.grid->setSortable(true);

    auto *totals = new QHBoxLayout;
    // Adds a label and a read-only, right-aligned field to the totals row and returns the field.
    const auto total = [box, totals](const QString &label, const QString &objectName) {
        auto *l = new QLabel(label, box);
        auto *f = new QLineEdit(box);
        f->setObjectName(objectName);
        f->setReadOnly(true);
        f->setAlignment(Qt::AlignRight);
        l->setBuddy(f);
        totals->addWidget(l);
        totals->addWidget(f);
        return f;
    };
    h.card = total(QStringLiteral("卡金："), QStringLiteral("fedtCardTotal"));
    h.cash = total(QStringLiteral("现金："), QStringLiteral("fedtCashTotal"));
    totals->addStretch(1);

    h.exportButton = new QPushButton(exportCaption, this);
    h.exportButton->setObjectName(name + QStringLiteral("Export"));

    auto *layout = new QVBoxLayout(box);
    layout->addLayout(form);
    layout->addWidget(h.grid, 1);
    layout->addLayout(totals);
    return box;
}

void Tfrmxlphb::runQuery()
{
    try {
        // Halves run in order: a DbError in the morning leaves the afternoon with its old rows and
        // totals, and one from rankingTotals leaves that half's new rows beside old totals.
        for (Half &h : m_halves) {
            const reports::RankingHalf half{h.goodsName->text(), h.start->value(), h.end->value()};
            reports::loadRanking(*h.grid->model(), m_ctx.db(), half);
            const reports::RankingTotals t = reports::rankingTotals(m_ctx.db(), half);
            h.card->setText(fmt::fixed2(t.card));
            h.cash->setText(fmt::fixed2(t.cash));
        }
    } catch (const DbError &e) {
        MessageBoxPrompter(this).error(e.text());
    }
}

// An empty grid returns silently; both halves export under the same file name.
void Tfrmxlphb::exportHalf(int half)
{
    const QueryTableModel &model = *m_halves[half].grid->model();
    if (!model.hasRows())
        return;
    MessageBoxPrompter prompter(this);
    exportList(model, m_ctx, prompter, desktopFileOpener(), QStringLiteral("hyzlxx_data.xls"));
}

// exec() blocks until the window closes.
void openSalesRankingWindow(AppContext &ctx, QWidget *parent)
{
    Tfrmxlphb window(ctx, parent);
    window.exec();
}

} // namespace hy
