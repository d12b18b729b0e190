/*
 * Shows one shift's sums as read-only fields grouped by sections(), plus two totals. Section
 * fields are kept in m_figures under group plus label, the totals under their bare label, and
 * showFigures writes m_shown into them, so each key it looks up must exist in sections() or
 * addTotal. count replaces m_shown from the database and redisplays it; print uses m_shown, the
 * figures last counted with their operator and period, not what the boxes hold now.
 */
#include "shift_handover_window.h"

#include "core/db_error.h"
#include "core/text_format.h"
#include "period_fields.h"
#include "widgets/message_box_prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

namespace {

struct Section {
    const char *title;
    std::vector<const char *> labels;
};

// The window's groups and their fields, in the order of the sums.
const std::vector<Section> &sections()
{
    // Built once; the group order also sets each group's cell in the figures grid.
    static const std::vector<Section> s = {
        {"发卡统计", {"发卡金额：", "赠送金额：", "发卡押金：", "发张数量："}},
        {"充值统计", {"充值金额：", "赠送金额：", "充值次数："}},
        {"购次项目", {"购次金额：", "购买次数："}},
        {"退卡统计", {"退卡余额：", "退卡押金：", "退卡张数："}},
        {"结转积分", {"使用积分：", "结转金额：", "结转次数："}},
        {"消费统计", {"卡消费：", "现金消费：", "消费次数："}},
    };
    return s;
}

// Labels repeat across groups ("赠送金额："): a field's key is group + label.
QString key(const char *group, const char *label)
{
    // "赠送金额：" becomes "发卡统计/赠送金额：" in one group and "充值统计/赠送金额：" in the other.
    return QString::fromUtf8(group) + QLatin1Char('/') + QString::fromUtf8(label);
}

} // namespace

Tf24::Tf24(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tf24"));
    setWindowTitle(QStringLiteral("交结班统计"));

    auto *conditions = new QGroupBox(this);
    auto *top = new QGridLayout(conditions);
    auto *opLabel = new QLabel(QStringLiteral("操作工号："), conditions);
    m_fedtOperator = new QLineEdit(conditions);
    m_fedtOperator->setObjectName(QStringLiteral("fedtOperator"));
    opLabel->setBuddy(m_fedtOperator);
    top->addWidget(opLabel, 0, 0, Qt::AlignRight);
    top->addWidget(m_fedtOperator, 0, 1, 1, 2);
    m_start = std::make_unique<PeriodEnd>(QStringLiteral("开始："), QStringLiteral("start"), conditions);
    m_end = std::make_unique<PeriodEnd>(QStringLiteral("结束："), QStringLiteral("end"), conditions);
    m_start->addTo(top, 1, 0);
    m_end->addTo(top, 2, 0);
    top->setColumnStretch(3, 1);

    auto *figures = new QGridLayout;
    int index = 0;
    for (const Section &s : sections()) {
        auto *group = new QGroupBox(QString::fromUtf8(s.title), this);
        auto *form = new QGridLayout(group);
        int row = 0;
        for (const char *label : s.labels) {
            auto *l = new QLabel(QString::fromUtf8(label), group);
            auto *f = new QLineEdit(group);
            f->setReadOnly(true);
            f->setAlignment(Qt::AlignRight);
            // The object name is the same key that m_figures uses.
            f->setObjectName(key(s.title, label));
            l->setBuddy(f);
            form->addWidget(l, row, 0, Qt::AlignRight);
            form->addWidget(f, row, 1);
            m_figures.insert(key(s.title, label), f);
            ++row;
        }
        // The stretch row keeps shorter groups' fields at the top.
        form->setRowStretch(row, 1);
        // Three groups a row: index 0 to 2 fill row 0, 3 to 5 row 1.
        figures->addWidget(group, index / 3, index % 3);
        ++index;
    }

    auto *totals = new QGroupBox(QStringLiteral("汇总统计"), this);
    auto *totalsForm = new QGridLayout(totals);
    // Totals are keyed by bare label; the formula label is text only, while showFigures takes the
    // values from salesTotal() and cashTotal().
    const auto addTotal = [&](int row, const char *label, const char *formula) {
        auto *l = new QLabel(QString::fromUtf8(label), totals);
        auto *f = new QLineEdit(totals);
        f->setReadOnly(true);
        f->setAlignment(Qt::AlignRight);
        f->setObjectName(QString::fromUtf8(label));
        l->setBuddy(f);
        totalsForm->addWidget(l, row, 0, Qt::AlignRight);
        totalsForm->addWidget(f, row, 1);
        totalsForm->addWidget(new QLabel(QString::fromUtf8(formula), totals), row, 2);
        m_figures.insert(QString::fromUtf8(label), f);
    };
    addTotal(0, "消费总额=", "卡消费金额+现金消费金额=");
    addTotal(1, "现金总和=", "发卡金额+发卡押金+充值金额+消费现金-退卡金额-退卡押金=");
    totalsForm->setColumnStretch(1, 1);

    m_fbtnCount = new QPushButton(QStringLiteral("统计(&A)"), this);
    m_fbtnCount->setObjectName(QStringLiteral("fbtnCount"));
    m_fbtnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_fbtnPrint->setObjectName(QStringLiteral("fbtnPrint"));
    m_fbtnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_fbtnClose->setObjectName(QStringLiteral("fbtnClose"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_fbtnCount, m_fbtnPrint, m_fbtnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto *header = new QHBoxLayout;
    header->addWidget(conditions, 1);
    header->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(figures);
    layout->addWidget(totals);

    connect(m_fbtnCount, &QPushButton::clicked, this, &Tf24::count);
    connect(m_fbtnPrint, &QPushButton::clicked, this, &Tf24::print);
    connect(m_fbtnClose, &QPushButton::clicked, this, &QDialog::close);

    const QDateTime now = ctx.clock().now();
    m_start->setValue(QDateTime(now.date(), QTime(0, 0)));
    m_end->setValue(now);
    // Before any count, m_shown holds the default figures for this period with an empty operator,
    // so print before count prints those.
    m_shown.period = {QString(), m_start->value(), m_end->value()};
    showFigures();
}

Tf24::~Tf24() = default;

void Tf24::count()
{
    try {
        // The operator is trimmed; on a DbError m_shown keeps the previous figures and nothing is
        // redrawn.
        m_shown =
            reports::shiftFigures(m_ctx.db(), {m_fedtOperator->text().trimmed(), m_start->value(), m_end->value()});
    } catch (const DbError &e) {
        MessageBoxPrompter(this).error(e.text());
        return;
    }
    showFigures();
}

void Tf24::print()
{
    MessageBoxPrompter prompter(this);
    reports::printShiftHandover(m_ctx, prompter, m_shown);
}

void Tf24::showFigures()
{
    // Amounts show as fixed2 text; counts are cast to an integer, which truncates toward zero, so
    // 2.9 shows as "2".
    const reports::ShiftFigures &f = m_shown;
    const auto set = [this](const char *group, const char *label, double v) {
        m_figures.value(key(group, label))->setText(fmt::fixed2(v));
    };
    const auto count = [this](const char *group, const char *label, double v) {
        m_figures.value(key(group, label))->setText(QString::number(static_cast<qlonglong>(v)));
    };
    set("发卡统计", "发卡金额：", f.issueAmount);
    set("发卡统计", "赠送金额：", f.issueGift);
    set("发卡统计", "发卡押金：", f.issueDeposit);
    count("发卡统计", "发张数量：", f.issueCount);
    set("充值统计", "充值金额：", f.rechargeAmount);
    set("充值统计", "赠送金额：", f.rechargeGift);
    count("充值统计", "充值次数：", f.rechargeCount);
    set("购次项目", "购次金额：", f.itemAmount);
    count("购次项目", "购买次数：", f.itemCount);
    set("退卡统计", "退卡余额：", f.returnBalance);
    set("退卡统计", "退卡押金：", f.returnDeposit);
    count("退卡统计", "退卡张数：", f.returnCount);
    // Used points are shown as a whole count, not as a two-decimal amount.
    count("结转积分", "使用积分：", f.carryPoints);
    set("结转积分", "结转金额：", f.carryAmount);
    count("结转积分", "结转次数：", f.carryCount);
    set("消费统计", "卡消费：", f.cardSales);
    set("消费统计", "现金消费：", f.cashSales);
    count("消费统计", "消费次数：", f.salesCount);
    m_figures.value(QStringLiteral("消费总额="))->setText(fmt::fixed2(f.salesTotal()));
    m_figures.value(QStringLiteral("现金总和="))->setText(fmt::fixed2(f.cashTotal()));
}

// exec() blocks until the window closes.
void openShiftHandoverWindow(AppContext &ctx, QWidget *parent)
{
    Tf24 window(ctx, parent);
    window.exec();
}

} // namespace hy
