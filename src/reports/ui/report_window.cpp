/*
 * Builds one modal query dialog per report kind from a table of looks: lookOf picks the object
 * name, title, condition boxes, period labels and what starts the query, and the constructor lays
 * these out above a QueryGrid. Boxes live in two hashes keyed by ReportBox, line edits in m_edits
 * and combo boxes in m_combos, and filter() reads whichever boxes exist into a ReportFilter,
 * leaving absent ones empty. runQuery turns that filter into a statement with reports::reportQuery
 * and hands it to the grid's model, and exportQuery writes that model out. Database errors from
 * filling lists or running a query are caught here and shown in a message box.
 */
#include "report_window.h"

#include "core/db_error.h"
#include "core/spreadsheet_export.h"
#include "period_fields.h"
#include "query_grid.h"
#include "widgets/desktop_files.h"
#include "widgets/message_box_prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hy {

using reports::Report;

namespace {

// One condition box and the UTF-8 label shown to its left in the constructor.
struct Box {
    ReportBox box;
    const char *label;
};

// How each query window looks: its class and title, its boxes, the labels
// of its period, what runs the query and how it opens.
struct WindowLook {
    const char *className;
    const char *title;
    std::vector<Box> boxes;
    // lookOf fills looks positionally, so the initializers follow this field order; in Expense the
    // trailing true lands in startYesterday only because enterRuns and liveRuns are given as {}
    // before it.
    const char *startLabel = "开始：";
    const char *endLabel = "结束：";
    const char *queryCaption = "统计(&T)";
    std::vector<ReportBox> enterRuns = {}; // Enter in these boxes runs the query
    std::vector<ReportBox> liveRuns = {};  // every change of these runs it
    bool startYesterday = false;           // the period starts at this time yesterday
    bool noticeWhenEmpty = false;          // an empty export says so
    const char *tab = nullptr;             // the grid sits on a tab of this title
};

// Each Report maps to its own look; a value outside the switch falls through to an empty look with
// no boxes.
WindowLook lookOf(Report r)
{
    switch (r) {
    case Report::CardIssue:
        // Only Enter in the card box runs the query; the other boxes wait for the button.
        return {"Tfrmfcardmoney",
                "发卡查询",
                {{ReportBox::CardType, "卡的类型:"}, {ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}},
                "开始：",
                "结束：",
                "统计(&F)",
                {ReportBox::Card}};
    case Report::Recharge:
        return {"TForm2",
                "充值查询",
                {{ReportBox::CardType, "卡的类型："},
                 {ReportBox::Card, "卡号："},
                 {ReportBox::Operator, "操作员："},
                 {ReportBox::Remark, "备注："}}};
    case Report::CardReturn:
        return {"Tfrmtkcx",
                "退卡查询",
                {{ReportBox::CardType, "卡的类型:"}, {ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}}};
    case Report::CardChange:
        return {"Tfrmchangecardcx", "换卡查询", {{ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}},
                "开始：",           "结束：",   "查询(&Q)"};
    case Report::Reversal:
        return {"Tfrmczxc",
                "冲帐查询",
                {{ReportBox::CardType, "卡的类型:"}, {ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}}};
    case Report::PointsAdjustment:
        return {"Tfrmjfzjcx", "积分增减表", {{ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}}};
    case Report::PointsCarryOver:
        return {"Tfrmjfjzcx", "积分结转查询", {{ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}}};
    case Report::CardJournal:
        return {"Tfrmcmxcx",      "明细查询", {{ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}},
                "开始：",         "结束：",   "统计(&T)",
                {ReportBox::Card}};
    // No box runs the query on Enter, but every change in card, operator or goods name reruns it
    // at once.
    case Report::Exchange:
        return {"Tfrmdhcx",
                "兑换查询",
                {{ReportBox::Card, "卡号："}, {ReportBox::Operator, "操作员："}, {ReportBox::GoodsName, "商品名称："}},
                "开始：",
                "结束：",
                "统计(&T)",
                {},
                {ReportBox::Card, ReportBox::Operator, ReportBox::GoodsName}};
    case Report::Salesperson:
        return {"Tfrmywycx", "业务员统计", {{ReportBox::Card, "卡号："}, {ReportBox::Salesperson, "业务员："}}};
    // The trailing true is startYesterday, so the period opens at this time yesterday instead of
    // midnight.
    case Report::Expense:
        return {"TfrmUzzcx",
                "支出查询",
                {{ReportBox::Operator, "操作员："}, {ReportBox::Payee, "领款人："}, {ReportBox::Handler, "经办人："}},
                "开始：",
                "结束：",
                "统计(&T)",
                {},
                {},
                true};
    // Enter in card or operator runs the query, the export says so when empty, and the grid sits
    // on a tab.
    case Report::SalesSummary:
        return {"TfrmCX_XF",
                "消费统计",
                {{ReportBox::Card, "会员卡号:"}, {ReportBox::Operator, "操作员:"}, {ReportBox::PayMode, "付款方式:"}},
                "开始时间:",
                "结束时间:",
                "统计(&T)",
                {ReportBox::Card, ReportBox::Operator},
                {},
                false,
                true,
                "按卡消费汇总"};
    case Report::SoldLines:
        return {"Tfrmcpxlcx",
                "销量查询",
                {{ReportBox::BillNo, "帐单号："},
                 {ReportBox::Card, "会员卡号："},
                 {ReportBox::Operator, "操作员："},
                 {ReportBox::Brand, "类别："},
                 {ReportBox::GoodsCode, "产品编号："},
                 {ReportBox::GoodsName, "商品名称："}},
                "开始：",
                "结束：",
                "统计(&T)",
                {ReportBox::Card}};
    case Report::StockMovements:
        return {"TfrmUjthcx",
                "进退货查询",
                {{ReportBox::GoodsCode, "编号："},
                 {ReportBox::Operator, "操作员："},
                 {ReportBox::GoodsName, "商品名称："},
                 {ReportBox::MoveKind, "操作类型："}}};
    case Report::StockTakes:
        return {
            "Tfrmpdcs",
            "盘库信息查询",
            {{ReportBox::StockTakeNo, "盘库号："}, {ReportBox::GoodsName, "名称："}, {ReportBox::GoodsCode, "简码："}},
            "开始：",
            "结束：",
            "统计(&F)",
            {ReportBox::GoodsName}};
    }
    return {};
}

// These five boxes become combo boxes in addBox; every other box becomes a line edit.
bool isChoice(ReportBox b)
{
    return b == ReportBox::CardType || b == ReportBox::PayMode || b == ReportBox::Brand || b == ReportBox::MoveKind ||
           b == ReportBox::StockTakeNo;
}

// The object name addBox gives each box's widget.
QString boxName(ReportBox b)
{
    switch (b) {
    case ReportBox::Card:
        return QStringLiteral("fedtCard");
    case ReportBox::Operator:
        return QStringLiteral("fedtOperator");
    case ReportBox::Salesperson:
        return QStringLiteral("fedtSalesperson");
    case ReportBox::CardType:
        return QStringLiteral("cbCardType");
    case ReportBox::Remark:
        return QStringLiteral("fedtRemark");
    case ReportBox::GoodsName:
        return QStringLiteral("fedtGoodsName");
    case ReportBox::GoodsCode:
        return QStringLiteral("fedtGoodsCode");
    case ReportBox::Payee:
        return QStringLiteral("fedtPayee");
    case ReportBox::Handler:
        return QStringLiteral("fedtHandler");
    case ReportBox::PayMode:
        return QStringLiteral("cbPayMode");
    case ReportBox::BillNo:
        return QStringLiteral("fedtBill");
    case ReportBox::Brand:
        return QStringLiteral("cbBrand");
    case ReportBox::MoveKind:
        return QStringLiteral("cbMoveKind");
    case ReportBox::StockTakeNo:
        return QStringLiteral("cbStockTake");
    }
    return {};
}

} // namespace

ReportWindow::ReportWindow(AppContext &ctx, Report report, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_report(report)
{
    const WindowLook look = lookOf(report);
    setObjectName(QString::fromLatin1(look.className));
    setWindowTitle(QString::fromUtf8(look.title));
    m_noticeWhenEmpty = look.noticeWhenEmpty;

    auto *conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *boxes = new QGridLayout(conditions);
    boxes->setHorizontalSpacing(8);
    int row = 0;
    int col = 0;
    // Boxes go three to a row: a label column plus a field spanning two columns, so col steps by 3
    // and wraps at 9; four boxes take row 0 at columns 0, 3 and 6, then row 1 at column 0.
    for (const Box &b : look.boxes) {
        addBox(b.box, QString::fromUtf8(b.label), conditions);
        // addBox has just put this box into exactly one of the two hashes, so the field is its
        // line edit if there is one, otherwise its combo.
        QWidget *field = m_edits.value(b.box) ? static_cast<QWidget *>(m_edits.value(b.box))
                                              : static_cast<QWidget *>(m_combos.value(b.box));
        auto *label = new QLabel(QString::fromUtf8(b.label), conditions);
        label->setBuddy(field);
        boxes->addWidget(label, row, col, Qt::AlignRight);
        boxes->addWidget(field, row, col + 1, 1, 2);
        col += 3;
        if (col >= 9) {
            col = 0;
            ++row;
        }
    }
    // A partly filled last row is skipped so the period gets a row of its own; after exactly three
    // boxes col is already back to 0.
    if (col != 0)
        ++row;
    m_start = std::make_unique<PeriodEnd>(QString::fromUtf8(look.startLabel), QStringLiteral("start"), conditions);
    m_end = std::make_unique<PeriodEnd>(QString::fromUtf8(look.endLabel), QStringLiteral("end"), conditions);
    m_start->addTo(boxes, row, 0);
    m_end->addTo(boxes, row, 3);
    // Column 9 lies past the last box, so spare width goes there instead of widening the fields.
    boxes->setColumnStretch(9, 1);

    m_fbtnQuery = new QPushButton(QString::fromUtf8(look.queryCaption), this);
    m_fbtnQuery->setObjectName(QStringLiteral("fbtnQuery"));
    m_fbtnExport = new QPushButton(QStringLiteral("导出(&O)"), this);
    m_fbtnExport->setObjectName(QStringLiteral("fbtnExport"));
    m_fbtnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_fbtnClose->setObjectName(QStringLiteral("fbtnClose"));
    // With no auto-default button the dialog has no default, so Enter in a box presses no button;
    // Enter runs the query only where enterRuns connects it.
    for (QPushButton *b : {m_fbtnQuery, m_fbtnExport, m_fbtnClose})
        b->setAutoDefault(false);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_fbtnQuery);
    buttons->addWidget(m_fbtnExport);
    buttons->addWidget(m_fbtnClose);
    buttons->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(conditions, 1);
    top->addLayout(buttons);

    m_grid = new QueryGrid(this);
    m_grid->setColumns(reports::reportColumns(report));
    connect(m_grid, &QueryGrid::failed, this, [this](const QString &error) { MessageBoxPrompter(this).error(error); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (look.tab) {
        auto *tabs = new QTabWidget(this);
        tabs->addTab(m_grid, QString::fromUtf8(look.tab));
        layout->addWidget(tabs, 1);
    } else {
        layout->addWidget(m_grid, 1);
    }
    resize(980, 600);

    connect(m_fbtnQuery, &QPushButton::clicked, this, &ReportWindow::runQuery);
    connect(m_fbtnExport, &QPushButton::clicked, this, &ReportWindow::exportQuery);
    connect(m_fbtnClose, &QPushButton::clicked, this, &QDialog::close);
    // m_edits.value gives null for a box the window lacks or a combo, so such entries connect
    // nothing.
    for (ReportBox b : look.enterRuns)
        if (QLineEdit *e = m_edits.value(b))
            connect(e, &QLineEdit::returnPressed, this, &ReportWindow::runQuery);
    // textChanged fires on every keystroke, so each one builds and runs a new query.
    for (ReportBox b : look.liveRuns)
        if (QLineEdit *e = m_edits.value(b))
            connect(e, &QLineEdit::textChanged, this, &ReportWindow::runQuery);

    // The period of the day so far (the expense query: since this time yesterday).
    const QDateTime now = ctx.clock().now();
    m_start->setValue(look.startYesterday ? now.addDays(-1) : QDateTime(now.date(), QTime(0, 0)));
    m_end->setValue(now);

    // The lists are filled before the opening query because filter() reads the combos; appended
    // items leave index 0, the "all" entry, selected.
    MessageBoxPrompter prompter(this);
    try {
        if (QComboBox *types = m_combos.value(ReportBox::CardType))
            types->addItems(reports::cardTypeNames(ctx.db()));
        if (QComboBox *brands = m_combos.value(ReportBox::Brand))
            brands->addItems(reports::brandNames(ctx.db()));
        if (QComboBox *numbers = m_combos.value(ReportBox::StockTakeNo))
            numbers->addItems(reports::stockTakeNumbers(ctx.db()));
        // With no opening query the grid stays empty until the query button is pressed.
        if (const auto q = reports::openingQuery(report, filter()))
            showQuery(*q);
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
}

ReportWindow::~ReportWindow() = default;

// Creates the box's widget, names it and stores it in the matching hash; the label goes unused
// because the constructor makes the labels.
void ReportWindow::addBox(ReportBox box, const QString &label, QWidget *parent)
{
    Q_UNUSED(label);
    if (!isChoice(box)) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(boxName(box));
        m_edits.insert(box, e);
        return;
    }
    auto *c = new QComboBox(parent);
    c->setObjectName(boxName(box));
    // Card type, brand and stock-take lists start with one "all" entry and get the rest from the
    // database in the constructor; pay modes and move kinds get fixed captions here.
    switch (box) {
    case ReportBox::CardType:
    case ReportBox::Brand:
        c->addItem(QStringLiteral("所有类型"));
        break;
    case ReportBox::PayMode:
        c->addItems(reports::payModeCaptions());
        break;
    case ReportBox::MoveKind:
        c->addItems(reports::moveKindCaptions());
        break;
    case ReportBox::StockTakeNo:
        c->addItem(QStringLiteral("所有信息"));
        break;
    default:
        break;
    }
    c->setMinimumContentsLength(8);
    m_combos.insert(box, c);
}

// Null when this window has no such line edit.
QLineEdit *ReportWindow::lineEdit(ReportBox box) const
{
    return m_edits.value(box);
}

// Null when this window has no such combo box.
QComboBox *ReportWindow::comboBox(ReportBox box) const
{
    return m_combos.value(box);
}

// Every text field of the filter is set; a box absent from this window gives an empty string.
reports::ReportFilter ReportWindow::filter() const
{
    const auto text = [this](ReportBox b) {
        const QLineEdit *e = m_edits.value(b);
        return e ? e->text() : QString();
    };
    // The first entry of a list ("所有类型", "所有信息") is no condition.
    const auto chosen = [this](ReportBox b) {
        const QComboBox *c = m_combos.value(b);
        return c && c->currentIndex() > 0 ? c->currentText() : QString();
    };
    reports::ReportFilter f;
    f.from = m_start->value();
    f.to = m_end->value();
    f.cardId = text(ReportBox::Card);
    f.operatorId = text(ReportBox::Operator);
    f.salesperson = text(ReportBox::Salesperson);
    f.cardType = chosen(ReportBox::CardType);
    f.description = text(ReportBox::Remark);
    f.goodsName = text(ReportBox::GoodsName);
    f.goodsCode = text(ReportBox::GoodsCode);
    f.payee = text(ReportBox::Payee);
    f.handler = text(ReportBox::Handler);
    f.billNo = text(ReportBox::BillNo);
    f.brand = chosen(ReportBox::Brand);
    f.stockTakeNo = chosen(ReportBox::StockTakeNo);
    // The combo index is cast straight to the enum, so the caption list must follow the enum's
    // order; an empty combo's index of -1 is clamped to 0. Without the box the filter keeps its
    // default.
    if (const QComboBox *c = m_combos.value(ReportBox::PayMode))
        f.payMode = static_cast<reports::PayMode>(std::max(c->currentIndex(), 0));
    if (const QComboBox *c = m_combos.value(ReportBox::MoveKind))
        f.moveKind = static_cast<reports::MoveKind>(std::max(c->currentIndex(), 0));
    return f;
}

// setQuery only installs the statement; select() is what reads the rows.
void ReportWindow::showQuery(const QueryTableModel::Query &query)
{
    m_grid->model()->setQuery(m_ctx.db(), query);
    m_grid->model()->select();
}

// A DbError from building the statement is shown before the model is touched.
void ReportWindow::runQuery()
{
    try {
        showQuery(reports::reportQuery(m_report, filter(), m_ctx.db()));
    } catch (const DbError &e) {
        MessageBoxPrompter(this).error(e.text());
    }
}

// The prompter is built up front but used only by exportList.
void ReportWindow::exportQuery()
{
    MessageBoxPrompter prompter(this);
    // Most windows export only a list with rows and say nothing otherwise.
    if (!m_grid->model()->hasRows() && !m_noticeWhenEmpty)
        return;
    exportList(*m_grid->model(), m_ctx, prompter, desktopFileOpener(), reports::exportFileName(m_report));
}

// The window lives on the stack; exec() blocks until it closes, and it is destroyed on return.
void openReportWindow(AppContext &ctx, Report report, QWidget *parent)
{
    ReportWindow window(ctx, report, parent);
    window.exec();
}

} // namespace hy
