/*
 * Card issue dialog. It collects card data and member data in two grouped grids, keeps an SMS
 * preview in step with the fields, and hands a single CardIssueInput snapshot to issueCard. The
 * card type's defaults fill the amounts, gift points, deposit and expiry on the first show, then
 * on every later type change. Issuing runs under a SingleRun guard. Afterwards, flags written back
 * into the input decide whether the window closes, the card number is cleared or selected, and
 * which field takes focus. Enter walks the fields in a fixed order and issues from the last one.
 */
#include "card_issue_window.h"

#include "cards/ui/money_fields.h"
#include "core/app_context.h"
#include "core/db_error.h"
#include "core/text_format.h"
#include "devices/card_reader.h"
#include "widgets/button_row.h"
#include "widgets/enter_chain.h"
#include "widgets/member_photo_panel.h"
#include "widgets/message_box_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace hy {

namespace {

// Decodes narrow literals as UTF-8 so the Chinese captions come out intact; object names, which
// are ASCII, use fromLatin1 instead.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Creates a named line edit. A maxLength of 0 or less leaves Qt's default limit in place, as with
// the notes field.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// ":" cannot be typed into these fields.
void refuseColon(QLineEdit *e)
{
    // The pattern matches only text without a colon. The validator is parented to the edit, so it
    // is deleted with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^:]*")), e));
}

} // namespace

Tfrmvip_FK::Tfrmvip_FK(AppContext &ctx, CardReader &reader, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmvip_FK"));
    setWindowTitle(u("发卡管理"));
    buildUi();
    // Type names and the SMS template share one try block. If the type names throw, the template
    // is never loaded and m_sms keeps its default state, which then sets the checkbox and the
    // preview below.
    try {
        m_type->addItems(cardissue::cardTypeNames(m_ctx.db()));
        m_sms = loadSmsTemplate(m_ctx.db(), smstemplate::cardIssue());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_sendSms->setChecked(m_sms.send);
    // This preview is replaced again on the first show, after the type defaults have been applied.
    m_smsText->setPlainText(m_sms.preview());
}

Tfrmvip_FK::~Tfrmvip_FK() = default;

void Tfrmvip_FK::buildUi()
{
    // 会员卡资料
    auto *cardGroup = new QGroupBox(u("会员卡资料"), this);
    auto *cg = new QGridLayout(cardGroup);
    cg->setHorizontalSpacing(6);
    cg->setVerticalSpacing(5);
    int row = 0;
    // Places the caption in column 0 and the widget in column 1 of the current row, then advances
    // the shared counter. The order of the calls below is therefore the order on screen.
    auto addCard = [&](const char *caption, QWidget *w) {
        auto *l = new QLabel(u(caption), cardGroup);
        l->setBuddy(w);
        cg->addWidget(l, row, 0, Qt::AlignRight);
        cg->addWidget(w, row, 1);
        ++row;
    };
    m_cardNo = lineEdit(cardGroup, "fedtCardNo", cardissue::maxCardNumber);
    m_type = new QComboBox(cardGroup);
    m_type->setObjectName(QStringLiteral("fcbxCardType"));
    m_amount = moneyfields::currency(cardGroup, "fedtAmount", 10000000);
    m_gift = moneyfields::amount(cardGroup, "fedtGift", 1000000);
    m_points = moneyfields::points(cardGroup, "fedtPoints", 100000);
    m_deposit = moneyfields::amount(cardGroup, "fedtDeposit", 100000);
    m_expiry = new QDateTimeEdit(cardGroup);
    m_expiry->setObjectName(QStringLiteral("fdtpExpiry"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_expiry->setCalendarPopup(true);
    m_expiry->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    m_password = lineEdit(cardGroup, "fedtPassword", 64);
    m_confirm = lineEdit(cardGroup, "fedtConfirm", 64);
    for (QLineEdit *e : {m_password, m_confirm})
        e->setEchoMode(QLineEdit::Password);
    m_salesperson = lineEdit(cardGroup, "fedtSalesperson", 50);
    m_notes = lineEdit(cardGroup, "fedtNotes");
    addCard("会员卡号:", m_cardNo);
    addCard("卡片类型:", m_type);
    addCard("发卡金额:", m_amount);
    addCard("赠送金额:", m_gift);
    addCard("赠送积分:", m_points);
    addCard("发卡押金:", m_deposit);
    addCard("卡有效期:", m_expiry);
    addCard("卡的密码:", m_password);
    addCard("确认密码:", m_confirm);
    addCard("业 务 员:", m_salesperson);
    addCard("备注信息:", m_notes);
    cg->setColumnMinimumWidth(1, 180);
    // row is now one past the last field (11), so spare height goes into an empty row and the
    // fields stay packed at the top.
    cg->setRowStretch(row, 1);

    // 会员资料
    auto *memberGroup = new QGroupBox(u("会员资料"), this);
    auto *mg = new QGridLayout(memberGroup);
    mg->setHorizontalSpacing(6);
    mg->setVerticalSpacing(5);
    m_identityNo = lineEdit(memberGroup, "fedtIdentityNo", 50);
    m_name = lineEdit(memberGroup, "fedtName", 40);
    m_sex = new QComboBox(memberGroup);
    m_sex->setObjectName(QStringLiteral("fcbxSex"));
    m_sex->addItems({u("男"), u("女")});
    m_birthday = new QDateEdit(QDate(1980, 12, 7), memberGroup);
    m_birthday->setObjectName(QStringLiteral("fdtpBirthday"));
    m_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birthday->setCalendarPopup(true);
    m_mobile = lineEdit(memberGroup, "fedtMobile", 12);
    m_telephone = lineEdit(memberGroup, "fedtTelephone", 50);
    m_qq = lineEdit(memberGroup, "fedtQq", 50);
    m_email = lineEdit(memberGroup, "fedtEmail", 50);
    m_company = lineEdit(memberGroup, "fedtCompany", 50);
    m_job = lineEdit(memberGroup, "fedtJob", 50);
    m_address = lineEdit(memberGroup, "fedtAddress", 150);
    m_postalCode = lineEdit(memberGroup, "fedtPostalCode", 50);
    m_anniversary = lineEdit(memberGroup, "fedtAnniversary", 50);
    m_anniversary->setText(QStringLiteral("06-02"));
    // Only these six member fields refuse a colon; the identity number, telephone, email, company
    // and address fields accept one.
    for (QLineEdit *e : {m_name, m_mobile, m_qq, m_job, m_postalCode, m_anniversary})
        refuseColon(e);

    // left fills rows 0–7 beside the photo; wide follows from row 8 and spans columns 1–2 under
    // it.
    const QList<std::pair<const char *, QWidget *>> left = {
        {"身份证号:", m_identityNo}, {"会员姓名:", m_name},      {"会员性别:", m_sex}, {"出生日期:", m_birthday},
        {"手机号码:", m_mobile},     {"联系电话:", m_telephone}, {"Q Q 号码:", m_qq},  {"会员邮箱:", m_email},
    };
    const QList<std::pair<const char *, QWidget *>> wide = {
        {"公司名称:", m_company},    {"所属职务:", m_job},           {"联系地址:", m_address},
        {"邮政编码:", m_postalCode}, {"结婚纪念日:", m_anniversary},
    };
    int r = 0;
    for (const auto &[caption, w] : left) {
        auto *l = new QLabel(u(caption), memberGroup);
        l->setBuddy(w);
        mg->addWidget(l, r, 0, Qt::AlignRight);
        mg->addWidget(w, r, 1);
        ++r;
    }
    m_photo = new MemberPhotoPanel(m_ctx, *m_prompter, MemberPhotoPanel::CameraNames::Plain, memberGroup);
    // The photo spans left.size() rows (8) in column 2, so it sits only beside the left list.
    mg->addWidget(m_photo, 0, 2, left.size(), 1, Qt::AlignTop | Qt::AlignHCenter);
    for (const auto &[caption, w] : wide) {
        auto *l = new QLabel(u(caption), memberGroup);
        l->setBuddy(w);
        mg->addWidget(l, r, 0, Qt::AlignRight);
        mg->addWidget(w, r, 1, 1, 2);
        ++r;
    }
    m_sendSms = new QCheckBox(u("发卡成功后直接发送短信通知会员"), memberGroup);
    m_sendSms->setObjectName(QStringLiteral("fchkSendSms"));
    // With 8 + 5 rows used, the checkbox lands on row 13 and r++ moves the SMS text to row 14.
    mg->addWidget(m_sendSms, r++, 1, 1, 2);
    m_smsText = new QPlainTextEdit(memberGroup);
    m_smsText->setObjectName(QStringLiteral("fmemSmsText"));
    // Tab leaves the text box instead of inserting a tab, so keyboard navigation continues past
    // it.
    m_smsText->setTabChangesFocus(true);
    m_smsText->setFixedHeight(52);
    auto *smsLabel = new QLabel(u("短信内容:"), memberGroup);
    smsLabel->setBuddy(m_smsText);
    mg->addWidget(smsLabel, r, 0, Qt::AlignRight | Qt::AlignTop);
    mg->addWidget(m_smsText, r, 1, 1, 2);
    mg->setColumnMinimumWidth(1, 170);

    auto *buttons = new ButtonRow(this);
    m_issue = buttons->add(u("发卡(&O)"), QStringLiteral("fbtnIssue"));
    m_cancel = buttons->addClose(this, u("返回(&C)"), QStringLiteral("fbtnCancel"));
    // Hands the issue button to the guard that keeps issue() from running twice at once.
    m_once.setButton(m_issue);
    m_notice = moneyfields::smsNotice(this);
    buttons->addLeading(m_notice);
    connect(m_issue, &QPushButton::clicked, this, &Tfrmvip_FK::issue);

    auto *groups = new QHBoxLayout;
    groups->addWidget(cardGroup);
    groups->addWidget(memberGroup, 1);
    auto *root = new QVBoxLayout(this);
    root->addLayout(groups);
    root->addLayout(buttons);

    // Maps the field names that issueCard may return in Outcome::focus to widgets. A name missing
    // here moves no focus, because focusField looks it up and gets null.
    m_fields = {{cardissue::fieldCardNo(), m_cardNo},   {cardissue::fieldCardType(), m_type},
                {cardissue::fieldNotes(), m_notes},     {cardissue::fieldSmsText(), m_smsText},
                {cardissue::fieldAmount(), m_amount},   {cardissue::fieldGiftAmount(), m_gift},
                {cardissue::fieldDeposit(), m_deposit}, {cardissue::fieldConfirmPassword(), m_confirm},
                {cardissue::fieldMobile(), m_mobile}};

    // addItems in the constructor changes the current index before the window is shown. The
    // m_shownOnce check keeps that change from applying defaults early; showEvent applies them
    // once instead.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        if (m_shownOnce)
            applyTypeDefaults();
    });
    // Every edit of the number is mirrored into the identity and name fields.
    connect(m_cardNo, &QLineEdit::textChanged, this, &Tfrmvip_FK::cardNoChanged);
    // The text follows the fields it is made of.
    connect(m_gift, &QDoubleSpinBox::valueChanged, this, &Tfrmvip_FK::rebuildSmsText);
    connect(m_points, &QDoubleSpinBox::valueChanged, this, &Tfrmvip_FK::rebuildSmsText);
    connect(m_expiry, &QDateTimeEdit::dateTimeChanged, this, &Tfrmvip_FK::rebuildSmsText);
    connect(m_password, &QLineEdit::textChanged, this, &Tfrmvip_FK::rebuildSmsText);
    connect(m_confirm, &QLineEdit::textChanged, this, &Tfrmvip_FK::rebuildSmsText);
    connect(m_name, &QLineEdit::textChanged, this, &Tfrmvip_FK::rebuildSmsText);
    connect(m_sex, &QComboBox::currentIndexChanged, this, &Tfrmvip_FK::rebuildSmsText);

    // Enter moves through the fields; in the last one it issues the card.
    auto *chain = new EnterChain(this);
    // The chain follows enterOrder(), whose last widget is the anniversary field; Enter there
    // issues the card.
    chain->setFields(enterOrder());
    chain->setOnLast([this] { issue(); });
}

QList<QWidget *> Tfrmvip_FK::enterOrder() const
{
    // 24 widgets, running down the card group and then down the member group. The photo panel, SMS
    // checkbox and SMS text are not in the chain.
    return {m_cardNo,    m_type,        m_amount, m_gift,       m_points, m_deposit, m_expiry,     m_password,
            m_confirm,   m_salesperson, m_notes,  m_identityNo, m_name,   m_sex,     m_birthday,   m_mobile,
            m_telephone, m_qq,          m_email,  m_company,    m_job,    m_address, m_postalCode, m_anniversary};
}

void Tfrmvip_FK::showEvent(QShowEvent *event)
{
    // The base event runs first. The work below happens on the first show only, so later shows
    // keep what was typed.
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Setting the defaults fires the gift, points and expiry signals, which rebuild the SMS text.
    // That is why the template preview is put back right after.
    applyTypeDefaults();
    // The template's placeholders stay until a field of the text changes.
    m_smsText->setPlainText(m_sms.preview());
    m_cardNo->setFocus();
}

void Tfrmvip_FK::applyTypeDefaults()
{
    // Defaults are looked up for the selected type name as of m_ctx.now(). A database error is
    // reported and leaves every field as it was.
    std::optional<CardTypeDefaults> d;
    try {
        d = cardissue::typeDefaults(m_ctx.db(), m_type->currentText(), m_ctx.now());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    // An empty result means the type has no defaults, and the current values stay.
    if (!d)
        return;
    // QDoubleSpinBox::setValue clamps to each box's range, so a default above a box's maximum is
    // cut to that maximum.
    m_amount->setValue(d->amount);
    m_gift->setValue(d->giftAmount);
    m_points->setValue(d->giftPoints);
    m_deposit->setValue(d->deposit);
    m_expiry->setDateTime(d->expiry);
}

void Tfrmvip_FK::cardNoChanged(const QString &text)
{
    // The number stands in for the identity number and the name until typed over.
    m_identityNo->setText(text);
    // This overwrites any name already typed. The name's own textChanged signal also rebuilds the
    // SMS text, so the call below builds it a second time.
    m_name->setText(text);
    rebuildSmsText();
}

void Tfrmvip_FK::rebuildSmsText()
{
    // Amount and gift go in as numbers, but points go in as the spin box's displayed text.
    m_smsText->setPlainText(cardsms::issueText(m_sms, m_name->text(), m_sex->currentText(), m_cardNo->text(),
                                               m_amount->value(), m_gift->value(), m_points->text()));
}

CardIssueInput Tfrmvip_FK::input() const
{
    CardIssueInput in;
    in.cardNo = m_cardNo->text();
    in.typeName = m_type->currentText();
    in.amount = m_amount->value();
    // Amount, gift and points are passed both as values and as the text the spin boxes show.
    in.amountText = m_amount->text();
    in.giftAmount = m_gift->value();
    in.giftAmountText = m_gift->text();
    in.giftPoints = m_points->value();
    in.giftPointsText = m_points->text();
    in.deposit = m_deposit->value();
    in.expiry = m_expiry->dateTime();
    in.password = m_password->text();
    in.confirmPassword = m_confirm->text();
    in.salesperson = m_salesperson->text();
    in.notes = m_notes->text();
    in.identityNo = m_identityNo->text();
    in.name = m_name->text();
    in.sex = m_sex->currentText();
    in.birthday = m_birthday->date();
    in.mobile = m_mobile->text();
    in.telephone = m_telephone->text();
    in.qq = m_qq->text();
    in.email = m_email->text();
    in.company = m_company->text();
    in.job = m_job->text();
    in.address = m_address->text();
    in.postalCode = m_postalCode->text();
    in.anniversary = m_anniversary->text();
    // The photo is passed as the panel's photo name, not as image data.
    in.photo = m_photo->photoName();
    in.sendSms = m_sendSms->isChecked();
    in.smsText = m_smsText->toPlainText();
    return in;
}

void Tfrmvip_FK::issue()
{
    CardIssueInput in = input();
    // Lets issueCard write progress text into the notice label while it runs.
    in.notice = [this](const QString &text) { m_notice->setText(text); };
    Outcome out;
    // When the guarded run reports false, nothing after it runs. The flags in `in` are read only
    // after issueCard has had the chance to set them.
    if (!m_once.run([&] { out = issueCard(m_ctx, *m_prompter, m_reader, in); }))
        return;
    if (in.closeWindow) {
        accept();
        return;
    }
    if (in.clearCardNo)
        m_cardNo->clear();
    // Focus comes before selectAll, so the selection lands on a focused field.
    focusField(out.focus);
    if (in.selectCardNo)
        m_cardNo->selectAll();
}

void Tfrmvip_FK::focusField(const QString &name)
{
    // An empty or unknown name matches nothing and leaves focus alone.
    if (QWidget *w = m_fields.value(name))
        w->setFocus();
}

void Tfrmvip_FK::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        // F2 issues through the same guarded path as the button, from any child that passes the
        // key up.
        issue();
        return;
    }
    // Enter never closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Other keys, Escape included, get QDialog's handling, so Escape still rejects the dialog.
    QDialog::keyPressEvent(event);
}

void openCardIssue(AppContext &ctx, QWidget *parent)
{
    // Uses the context's own reader and no explicit prompter, so the window's own prompter is
    // used.
    Tfrmvip_FK window(ctx, ctx.reader(), parent);
    window.exec();
}

} // namespace hy
