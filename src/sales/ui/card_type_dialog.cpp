/*
 * Edits one card-type row in a modal dialog. The constructor builds the widgets, then load()
 * fetches the row through cardtypes::load and showForm() puts it in the fields. On "确定", save()
 * reads every field back into a CardTypeForm with read() and hands it to cardtypes::save, together
 * with the mode, the key and the name remembered at loading. Success accepts the dialog; a refusal
 * puts focus on the field the outcome names. The time-restriction group is filled and read like
 * the other fields but stays hidden, so its values go back as they were shown.
 */
#include "card_type_dialog.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "core/text_format.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace hy {

namespace {

// Builds a right-aligned numeric edit. Whole-number fields get an integer validator. The others
// get a double validator in the C locale with standard notation, so the decimal point is always
// '.' and exponent forms such as "1e3" are refused.
QLineEdit *numberEdit(QWidget *parent, const char *name, bool whole)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (whole) {
        e->setValidator(new QIntValidator(e));
    } else {
        auto *v = new QDoubleValidator(e);
        v->setLocale(QLocale::c());
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
    }
    e->setAlignment(Qt::AlignRight);
    return e;
}

double number(const QLineEdit *e)
{
    return QLocale::c().toDouble(e->text().trimmed());
}

} // namespace

// The prompter is set before buildUi and load because load() can already report a read error.
Tfrmxf_AddKLX::Tfrmxf_AddKLX(AppContext &ctx, EditMode mode, int key, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_mode(mode), m_key(key)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxf_AddKLX"));
    setWindowTitle(m_mode == EditMode::Add ? QStringLiteral("新增卡规则类型") : QStringLiteral("修改卡规则类型"));
    buildUi();
    load();
}

Tfrmxf_AddKLX::~Tfrmxf_AddKLX() = default;

// No prompter is passed here, so messages go through the dialog's own WindowPrompter fallback.
bool Tfrmxf_AddKLX::run(AppContext &ctx, EditMode mode, int key, QWidget *parent)
{
    Tfrmxf_AddKLX dlg(ctx, mode, key, parent);
    return dlg.exec() == QDialog::Accepted;
}

void Tfrmxf_AddKLX::buildUi()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    // Each call fills one grid row and then advances row. The caption goes in column 0 as the
    // field's buddy, so its mnemonic focuses the field. The field goes in column 1, and a blue
    // hint, when given, in column 2.
    auto addRow = [&](const QString &caption, QWidget *field, const QString &hint = {}) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1);
        if (!hint.isEmpty()) {
            auto *h = new QLabel(hint, this);
            h->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
            grid->addWidget(h, row, 2);
        }
        ++row;
    };

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fedtName"));
    m_name->setMaxLength(40);
    m_rebate = numberEdit(this, "fedtRebate", false);
    // Valid days is the only whole-number field; read() parses it with toInt, while every other
    // numeric field accepts decimals.
    m_days = numberEdit(this, "fedtFeeTotal", true);
    m_preset = numberEdit(this, "fedtYsj", false);
    m_gift = numberEdit(this, "fedtZsje", false);
    m_giftPoints = numberEdit(this, "fedtZsjf", false);
    m_deposit = numberEdit(this, "fedtKyj", false);
    m_carryOver = numberEdit(this, "fedtJzgz", false);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("fedtDescription"));
    m_remark->setMaxLength(200);
    m_pointsRule = numberEdit(this, "fedtJfgz", false);

    addRow(QStringLiteral("卡类型名称:"), m_name);
    addRow(QStringLiteral("会员折扣:"), m_rebate, QStringLiteral("80表示8折,100表示不打折"));
    addRow(QStringLiteral("有效天数:"), m_days, QStringLiteral("0为默认时间，有效期为50年，365表示发卡后一年过期"));
    addRow(QStringLiteral("预售金额:"), m_preset);
    addRow(QStringLiteral("赠送金额:"), m_gift);
    addRow(QStringLiteral("赠送积分:"), m_giftPoints, QStringLiteral("发卡时赠赠送积分"));
    addRow(QStringLiteral("发卡押金:"), m_deposit, QStringLiteral("发卡时预设金额"));
    addRow(QStringLiteral("结转规则:"), m_carryOver, QStringLiteral("多少积分可以转换为1元钱，直接存入卡内"));
    addRow(QStringLiteral("备注信息:"), m_remark);
    addRow(QStringLiteral("积分规则："), m_pointsRule, QStringLiteral("消费多少钱积一分"));
    grid->setColumnMinimumWidth(1, 160);
    grid->setColumnStretch(2, 1);

    // Time restriction: stored and loaded, not offered to the operator.
    m_timeGroup = new QGroupBox(this);
    m_timeGroup->setObjectName(QStringLiteral("timeGroup"));
    auto *tg = new QGridLayout(m_timeGroup);
    m_timeLimited = new QCheckBox(QStringLiteral("使用时间"), m_timeGroup);
    m_timeLimited->setObjectName(QStringLiteral("fchkSd"));
    m_daily = new QRadioButton(QStringLiteral("按每天 "), m_timeGroup);
    m_daily->setObjectName(QStringLiteral("frbDaily"));
    m_weekly = new QRadioButton(QStringLiteral("按每周"), m_timeGroup);
    m_weekly->setObjectName(QStringLiteral("frbWeekly"));
    m_from = new QTimeEdit(m_timeGroup);
    m_from->setObjectName(QStringLiteral("fdtpFrom"));
    m_from->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_to = new QTimeEdit(m_timeGroup);
    m_to->setObjectName(QStringLiteral("fdtpTo"));
    m_to->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *fromLabel = new QLabel(QStringLiteral("从"), m_timeGroup);
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(QStringLiteral("到"), m_timeGroup);
    toLabel->setBuddy(m_to);
    tg->addWidget(m_timeLimited, 0, 0);
    tg->addWidget(m_daily, 1, 0);
    tg->addWidget(fromLabel, 1, 1);
    tg->addWidget(m_from, 1, 2);
    tg->addWidget(toLabel, 1, 3);
    tg->addWidget(m_to, 1, 4);
    tg->addWidget(m_weekly, 2, 0);
    // Index 0 is Monday, and the boxes are named fchkSdnr1 to fchkSdnr7. showForm and read use the
    // same index into the form's weekdays array.
    const char *days[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    auto *week = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(days[i]), m_timeGroup);
        box->setObjectName(QStringLiteral("fchkSdnr%1").arg(i + 1));
        m_weekdays[static_cast<size_t>(i)] = box;
        week->addWidget(box);
    }
    tg->addLayout(week, 2, 1, 1, 4);
    m_timeGroup->setVisible(false);

    // Choices made by hand keep the group consistent.
    connect(m_timeLimited, &QCheckBox::clicked, this, [this](bool on) {
        // Unticking "使用时间" clears both radios but leaves the day boxes ticked.
        if (!on)
            clearRadios();
    });
    connect(m_daily, &QRadioButton::clicked, this, [this] {
        // Daily excludes a weekday choice, so picking it unticks all seven day boxes and switches
        // the restriction on.
        for (QCheckBox *b : m_weekdays)
            b->setChecked(false);
        m_timeLimited->setChecked(true);
    });
    connect(m_weekly, &QRadioButton::clicked, this, [this] { m_timeLimited->setChecked(true); });

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("fbtnCancel"));
    // No button is default or auto-default, so Enter does not press a button and is left to the
    // EnterChain.
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxf_AddKLX::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addWidget(m_timeGroup);
    root->addSpacing(6);
    root->addLayout(buttons);

    // Enter moves through the fields; in the last one it presses "确定".
    auto *chain = new EnterChain(this);
    chain->setFields(enterOrder());
    chain->setOnLast([this] { m_ok->click(); });
    // Tab leaves the last field for "确定" and then "取消", following the same path as Enter.
    setTabOrder(m_pointsRule, m_ok);
    setTabOrder(m_ok, m_cancel);
}

QList<QWidget *> Tfrmxf_AddKLX::enterOrder() const
{
    return {m_name, m_rebate, m_days, m_preset, m_gift, m_giftPoints, m_deposit, m_carryOver, m_remark, m_pointsRule};
}

void Tfrmxf_AddKLX::clearRadios()
{
    // A checked auto-exclusive radio cannot be unchecked directly. Exclusivity is dropped for the
    // uncheck and then restored.
    for (QRadioButton *r : {m_daily, m_weekly}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void Tfrmxf_AddKLX::load()
{
    CardTypeForm form;
    try {
        // cardtypes::load also fills m_loadedName, which save() hands back to cardtypes::save.
        form = cardtypes::load(m_ctx.db(), m_key, &m_loadedName);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        // After a read error the fields show an empty form with the default from and to times
        // rather than stale values.
        form = CardTypeForm{};
        form.from = CardTypeForm::newFrom();
        form.to = CardTypeForm::newTo();
    }
    showForm(form);
}

void Tfrmxf_AddKLX::showForm(const CardTypeForm &form)
{
    m_name->setText(form.name);
    m_remark->setText(form.description);
    // A stored rebate text is shown as it is, and the number is formatted only when no text was
    // kept.
    m_rebate->setText(form.rebateText.isEmpty() ? fmt::general(form.rebate) : form.rebateText);
    m_days->setText(QString::number(form.validDays));
    m_pointsRule->setText(fmt::general(form.pointsRule));
    m_carryOver->setText(fmt::general(form.carryOverRule));
    m_preset->setText(fmt::general(form.presetAmount));
    m_gift->setText(fmt::general(form.giftAmount));
    m_giftPoints->setText(fmt::general(form.giftPoints));
    m_deposit->setText(fmt::general(form.deposit));
    m_timeLimited->setChecked(form.timeLimited);
    // The radios are cleared first, so a row with neither flag shows neither. When both flags are
    // set, daily wins because the two buttons are exclusive.
    clearRadios();
    m_daily->setChecked(form.daily);
    m_weekly->setChecked(!form.daily && form.weekly);
    for (size_t i = 0; i < 7; ++i)
        m_weekdays[i]->setChecked(form.weekdays[i]);
    m_from->setTime(form.from);
    m_to->setTime(form.to);
}

// Reads the widgets with no checks; empty or partial numbers become 0. rebateText keeps the raw
// text next to the parsed rebate, and the checks are left to cardtypes::save.
CardTypeForm Tfrmxf_AddKLX::read() const
{
    CardTypeForm f;
    f.name = m_name->text();
    f.description = m_remark->text();
    f.rebateText = m_rebate->text();
    f.rebate = number(m_rebate);
    f.validDays = m_days->text().trimmed().toInt();
    f.pointsRule = number(m_pointsRule);
    f.carryOverRule = number(m_carryOver);
    f.presetAmount = number(m_preset);
    f.giftAmount = number(m_gift);
    f.giftPoints = number(m_giftPoints);
    f.deposit = number(m_deposit);
    f.timeLimited = m_timeLimited->isChecked();
    f.daily = m_daily->isChecked();
    f.weekly = m_weekly->isChecked();
    f.from = m_from->time();
    f.to = m_to->time();
    for (size_t i = 0; i < 7; ++i)
        f.weekdays[i] = m_weekdays[i]->isChecked();
    return f;
}

void Tfrmxf_AddKLX::focusField(const QString &field)
{
    QLineEdit *target = nullptr;
    // Only the name, valid days, points rule and carry-over rule can be targeted. Any other field
    // name leaves focus where it is.
    if (field == CardTypeForm::nameField())
        target = m_name;
    else if (field == CardTypeForm::validDaysField())
        target = m_days;
    else if (field == CardTypeForm::pointsRuleField())
        target = m_pointsRule;
    else if (field == CardTypeForm::carryOverRuleField())
        target = m_carryOver;
    if (target) {
        target->setFocus();
        target->selectAll();
    }
}

void Tfrmxf_AddKLX::save()
{
    CardTypeForm form = read();
    const Outcome out = cardtypes::save(m_ctx, *m_prompter, m_mode, m_key, form, m_loadedName);
    if (out.ok) {
        accept();
        return;
    }
    // After a refusal about valid days, the edit is refilled from form.validDays, so it shows the
    // number the check saw rather than the raw text.
    if (out.focus == CardTypeForm::validDaysField())
        m_days->setText(QString::number(form.validDays));
    focusField(out.focus);
}

void Tfrmxf_AddKLX::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set on the name only at the first show, so a later show keeps the operator's place.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_name->setFocus();
        m_name->selectAll();
    }
}

} // namespace hy
