/*
 * A modal dialog that edits one existing member. The constructor builds the widgets and then loads
 * the row into them, keeping the identity number and the birthday as shown for later comparison.
 * On OK, record() reads the fields back and saveMember writes them: success accepts the dialog,
 * while a refusal keeps it open and may focus the identity field. Enter moves between fields
 * rather than closing the window.
 */
#include "member_window.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "widgets/enter_chain.h"
#include "widgets/member_photo_panel.h"
#include "widgets/message_box_prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

Tfrmxt_AddCustomer::Tfrmxt_AddCustomer(AppContext &ctx, QString customerId, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_customerId(std::move(customerId))
{
    // Set before buildUi, which hands *m_prompter to the photo panel.
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_AddCustomer"));
    setWindowTitle(u("修改会员信息"));
    // buildUi must come first, since load fills the widgets it creates.
    buildUi();
    load();
}

Tfrmxt_AddCustomer::~Tfrmxt_AddCustomer() = default;

void Tfrmxt_AddCustomer::buildUi()
{
    m_identityNo = lineEdit(this, "fedtIdentityNo", 50);
    m_name = lineEdit(this, "fedtName", 40);
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("fcbxSex"));
    // Item order matters: load picks index 1 for the second item and 0 for any other stored value,
    // including an empty one.
    m_sex->addItems({u("男"), u("女")});
    m_mobile = lineEdit(this, "fedtMobile", 12);
    m_company = lineEdit(this, "fedtCompany", 50);
    m_job = lineEdit(this, "fedtJob", 50);
    m_address = lineEdit(this, "fedtAddress", 150);
    m_postalCode = lineEdit(this, "fedtPostalCode", 50);
    m_telephone = lineEdit(this, "fedtTelephone", 50);
    m_email = lineEdit(this, "fedtEmail", 50);
    m_birthday = new QDateEdit(this);
    m_birthday->setObjectName(QStringLiteral("fdtpBirthday"));
    m_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birthday->setCalendarPopup(true);
    m_qq = lineEdit(this, "fedtQq", 50);
    m_anniversary = lineEdit(this, "fedtAnniversary", 50);
    m_photo = new MemberPhotoPanel(m_ctx, *m_prompter, MemberPhotoPanel::CameraNames::Leading, this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    // Puts the label in column, the widget in column+1 across span columns, and links the label to
    // its field as buddy.
    auto add = [&](int row, int column, const char *caption, QWidget *w, int span = 1) {
        auto *l = new QLabel(u(caption), this);
        l->setBuddy(w);
        grid->addWidget(l, row, column, Qt::AlignRight);
        grid->addWidget(w, row, column + 1, 1, span);
    };
    add(0, 0, "身份证号:", m_identityNo);
    add(1, 0, "会员姓名:", m_name);
    add(2, 0, "会员性别:", m_sex);
    add(3, 0, "手机号码:", m_mobile);
    add(4, 0, "所属公司:", m_company);
    auto *photoLabel = new QLabel(u("照 片:"), this);
    photoLabel->setBuddy(m_photo);
    grid->addWidget(photoLabel, 0, 2, Qt::AlignRight | Qt::AlignTop);
    // The photo fills rows 0 to 4 of column 3, beside the first five fields.
    grid->addWidget(m_photo, 0, 3, 5, 1, Qt::AlignTop | Qt::AlignLeft);
    add(5, 0, "担任职务:", m_job);
    add(5, 2, "邮政编码:", m_postalCode);
    // Address spans columns 1 to 3, under the photo.
    add(6, 0, "联系地址:", m_address, 3);
    add(7, 0, "联系电话:", m_telephone);
    add(7, 2, "电子邮件:", m_email);
    add(8, 0, "出生日期:", m_birthday);
    add(8, 2, "Q Q 号码:", m_qq);
    add(9, 0, "纪 念 日:", m_anniversary);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 170);

    m_ok = new QPushButton(u("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(u("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("fbtnCancel"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        // With no default button, Enter cannot press OK; keyPressEvent swallows the rest.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxt_AddCustomer::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(buttons);

    // Enter moves through the fields; from the last one it starts over.
    auto *chain = new EnterChain(this);
    chain->setFields(enterOrder());
    chain->setOnLast([this] { enterOrder().constFirst()->setFocus(); });
}

QList<QWidget *> Tfrmxt_AddCustomer::enterOrder() const
{
    // Walks the grid row by row and leaves out the photo panel and the buttons.
    return {m_identityNo, m_name,      m_sex,   m_mobile,   m_company, m_job,        m_postalCode,
            m_address,    m_telephone, m_email, m_birthday, m_qq,      m_anniversary};
}

void Tfrmxt_AddCustomer::load()
{
    std::optional<MemberRecord> m;
    try {
        // A DbError is shown, then handled like a missing member.
        m = members::loadMember(m_ctx.db(), m_customerId);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    // With no row, m_loadedIdentityNo and m_shownBirthday stay empty, so a save checks any
    // identity number for uniqueness and writes the date shown.
    if (!m) {
        m_birthday->setDate(m_ctx.clock().today());
        m_photo->setPhotoName(QString());
        return;
    }
    m_loadedIdentityNo = m->identityNo;
    m_identityNo->setText(m->identityNo);
    m_name->setText(m->name);
    m_sex->setCurrentIndex(m->sex == u("女") ? 1 : 0);
    m_mobile->setText(m->mobile);
    m_company->setText(m->company);
    m_job->setText(m->job);
    m_address->setText(m->address);
    m_postalCode->setText(m->postalCode);
    m_telephone->setText(m->telephone);
    m_email->setText(m->email);
    // An invalid stored birthday leaves the field at what it already shows.
    if (m->birthday.isValid())
        m_birthday->setDate(m->birthday);
    // Taken after the optional setDate, so it records exactly what the operator sees.
    m_shownBirthday = m_birthday->date();
    m_qq->setText(m->qq);
    m_anniversary->setText(m->anniversary);
    m_photo->setPhotoName(m->photo);
}

MemberRecord Tfrmxt_AddCustomer::record() const
{
    MemberRecord m;
    m.identityNo = m_identityNo->text();
    m.name = m_name->text();
    m.sex = m_sex->currentText();
    m.photo = m_photo->photoName();
    m.mobile = m_mobile->text();
    m.company = m_company->text();
    m.job = m_job->text();
    m.address = m_address->text();
    m.postalCode = m_postalCode->text();
    m.telephone = m_telephone->text();
    m.email = m_email->text();
    // Only a date the operator changed is written: a stored birthday that is
    // no date shows as the field's default and must not become it.
    m.birthday = m_birthday->date() != m_shownBirthday ? m_birthday->date() : QDate();
    m.qq = m_qq->text();
    m.anniversary = m_anniversary->text();
    return m;
}

void Tfrmxt_AddCustomer::save()
{
    // On failure the dialog stays open with the fields as typed.
    const Outcome out = saveMember(m_ctx, *m_prompter, {m_customerId, m_loadedIdentityNo, record()});
    if (out) {
        accept();
        return;
    }
    // Only identity-number refusals move focus; others leave it where it is.
    if (out.focus == members::fieldIdentityNo())
        m_identityNo->setFocus();
}

void Tfrmxt_AddCustomer::keyPressEvent(QKeyEvent *event)
{
    // Enter never closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Escape and every other key still reach QDialog, so Escape still rejects.
    QDialog::keyPressEvent(event);
}

bool editMember(AppContext &ctx, QWidget *parent, const QString &customerId)
{
    Tfrmxt_AddCustomer window(ctx, customerId, parent);
    // True only when save succeeded; Cancel, Escape or closing the window give false.
    return window.exec() == QDialog::Accepted;
}

} // namespace hy
