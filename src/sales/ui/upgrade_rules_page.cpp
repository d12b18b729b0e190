/*
 * Builds the tab that edits automatic card upgrade rules: a card type picker, a tick box for each
 * way of upgrading with its start and end bounds, an automatic tick box, and a grid of the stored
 * rules. form() reads the widgets into an UpgradeRuleForm and showForm() writes one back, so each
 * coupling between the boxes is applied to the form and then redisplayed. "增加(&A)" passes the form
 * to upgraderules::add, which may change it even when it refuses, so the page shows it again
 * before it reloads the grid or focuses the field named by the refusal. The constructor leaves the
 * type list and grid empty until reload() runs.
 */
#include "upgrade_rules_page.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "sales/upgrade_rules.h"
#include "widgets/enter_chain.h"
#include "widgets/list_grid.h"
#include "widgets/text_rows_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

namespace {

// Since the range starts at 0, a negative bound cannot be typed, and the missing arrow buttons
// leave typing as the only way to change the value.
QDoubleSpinBox *boundEdit(QWidget *parent)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setDecimals(2);
    e->setRange(0, 999999999.99);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setMinimumWidth(110);
    return e;
}

} // namespace

UpgradeRulesPage::UpgradeRulesPage(AppContext &ctx, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_prompter(prompter)
{
    auto *typeLabel = new QLabel(QStringLiteral("类型:"), this);
    m_type = new QComboBox(this);
    m_type->setMinimumWidth(160);
    typeLabel->setBuddy(m_type);

    m_bySpending = new QCheckBox(QStringLiteral("按消费总额升级"), this);
    m_byPoints = new QCheckBox(QStringLiteral("按累计积分升级"), this);
    m_automatic = new QCheckBox(QStringLiteral("卡是否自动升级"), this);
    m_je1 = boundEdit(this);
    m_je2 = boundEdit(this);
    m_jf1 = boundEdit(this);
    m_jf2 = boundEdit(this);
    auto *je1Label = new QLabel(QStringLiteral("开始金额"), this);
    auto *je2Label = new QLabel(QStringLiteral("结束金额"), this);
    auto *jf1Label = new QLabel(QStringLiteral("开始积分"), this);
    auto *jf2Label = new QLabel(QStringLiteral("结束积分"), this);
    je1Label->setBuddy(m_je1);
    je2Label->setBuddy(m_je2);
    jf1Label->setBuddy(m_jf1);
    jf2Label->setBuddy(m_jf2);

    auto *note = new QLabel(QStringLiteral("注：系统内只能按一种方式进行自动升级"), this);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));

    m_add = new QPushButton(QStringLiteral("增加(&A)"), this);
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    // With auto-default off, neither button becomes the default button that Enter would press
    // inside a dialog.
    for (QPushButton *b : {m_add, m_delete})
        b->setAutoDefault(false);

    m_grid = new QTableView(this);
    m_model = new TextRowsModel(upgraderules::headers(), this);
    m_grid->setModel(m_model);
    setupListGrid(m_grid);
    m_grid->horizontalHeader()->setDefaultSectionSize(82);

    auto *grid = new QGridLayout;
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);
    grid->addWidget(m_automatic, 0, 3, 1, 2);
    grid->addWidget(m_bySpending, 1, 0);
    grid->addWidget(je1Label, 1, 1);
    grid->addWidget(m_je1, 1, 2);
    grid->addWidget(je2Label, 1, 3);
    grid->addWidget(m_je2, 1, 4);
    grid->addWidget(m_byPoints, 2, 0);
    grid->addWidget(jf1Label, 2, 1);
    grid->addWidget(m_jf1, 2, 2);
    grid->addWidget(jf2Label, 2, 3);
    grid->addWidget(m_jf2, 2, 4);
    grid->setColumnStretch(5, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);

    // Ticking one way of upgrading clears the other; the form holds the rule.
    connect(m_bySpending, &QCheckBox::toggled, this, [this](bool on) {
        UpgradeRuleForm f = form();
        f.setBySpending(on);
        showForm(f);
    });
    connect(m_byPoints, &QCheckBox::toggled, this, [this](bool on) {
        UpgradeRuleForm f = form();
        f.setByPoints(on);
        showForm(f);
    });
    // Enter moves through the bounds, then on to "增加(&A)" without pressing it.
    auto *chain = new EnterChain(this);
    chain->setFields({m_je1, m_je2, m_jf1, m_jf2});
    chain->setOnLast([this] { m_add->setFocus(Qt::TabFocusReason); });

    connect(m_add, &QPushButton::clicked, this, &UpgradeRulesPage::addClicked);
    connect(m_delete, &QPushButton::clicked, this, &UpgradeRulesPage::deleteClicked);
}

UpgradeRuleForm UpgradeRulesPage::form() const
{
    UpgradeRuleForm f;
    f.typeName = m_type->currentText();
    f.bySpending = m_bySpending->isChecked();
    f.byPoints = m_byPoints->isChecked();
    f.automatic = m_automatic->isChecked();
    f.je1 = m_je1->value();
    f.je2 = m_je2->value();
    f.jf1 = m_jf1->value();
    f.jf2 = m_jf2->value();
    return f;
}

void UpgradeRulesPage::showForm(const UpgradeRuleForm &f)
{
    // Blocking both tick boxes stops setChecked from emitting toggled, which would run the
    // coupling handlers again from inside this call.
    const QSignalBlocker b1(m_bySpending);
    const QSignalBlocker b2(m_byPoints);
    m_bySpending->setChecked(f.bySpending);
    m_byPoints->setChecked(f.byPoints);
    m_automatic->setChecked(f.automatic);
    m_je1->setValue(f.je1);
    m_je2->setValue(f.je2);
    m_jf1->setValue(f.jf1);
    m_jf2->setValue(f.jf2);
}

void UpgradeRulesPage::reload()
{
    try {
        const QStringList names = upgraderules::cardTypeNames(m_ctx.db());
        m_type->clear();
        m_type->addItems(names);
        // An empty type list leaves no current entry, so a later add is refused for the missing
        // card type.
        m_type->setCurrentIndex(names.isEmpty() ? -1 : 0);
    } catch (const DbError &e) {
        m_prompter.error(e.text());
    }
    // The rule grid is reloaded even when reading the card types failed.
    reloadRules();
}

void UpgradeRulesPage::reloadRules()
{
    // If reading the rules throws, ids and rows stay empty and the grid is cleared after the error
    // is shown.
    QList<int> ids;
    QList<QStringList> rows;
    try {
        for (const UpgradeRuleRow &r : upgraderules::rules(m_ctx.db())) {
            ids << r.id;
            rows << QStringList{r.automatic, r.bySpending, r.byPoints, r.je1, r.je2, r.jf1, r.jf2, r.typeName};
        }
    } catch (const DbError &e) {
        m_prompter.error(e.text());
    }
    m_model->setRows(std::move(ids), std::move(rows));
    // The first row is made current so that "删除(&D)" has a row to act on right after a reload.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void UpgradeRulesPage::addClicked()
{
    UpgradeRuleForm f = form();
    const Outcome outcome = upgraderules::add(m_ctx, m_prompter, f);
    // showForm runs before the outcome is checked, because add may have changed the form while
    // refusing, for instance by switching to by spending when no way was ticked.
    showForm(f);
    if (outcome) {
        reloadRules();
        return;
    }
    // Only the three field names of UpgradeRuleForm move the focus; any other refusal leaves it
    // where it was.
    if (outcome.focus == UpgradeRuleForm::fieldJe2())
        m_je2->setFocus();
    else if (outcome.focus == UpgradeRuleForm::fieldJf2())
        m_jf2->setFocus();
    else if (outcome.focus == UpgradeRuleForm::fieldType())
        m_type->setFocus();
}

void UpgradeRulesPage::deleteClicked()
{
    // A negative row is taken to mean that there is nothing to delete.
    const int row = currentOrFirstRow(m_grid);
    if (row < 0)
        return;
    // The grid is reloaded only when the removal reports success.
    if (upgraderules::remove(m_ctx, m_prompter, m_model->idAt(row)))
        reloadRules();
}

} // namespace hy
