/*
 * Builds both contact info dialogs from one class. The Fields variant shows picture names as
 * read-only line edits and saves through its button; the Labels variant shows them as labels and
 * also saves on F5. build loads ContactInfo once, makes one line edit per text column and records
 * it with its column name in m_fields, which field() searches. The picture names are kept in
 * m_dltp and m_pjtp from load time and saved back unchanged, so neither variant edits them. save
 * collects the texts and accepts the dialog only when contactinfo::save succeeds.
 */
#include "contact_info_window.h"

#include "contact_info_key_window.h"
#include "core/db_error.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

TfrmsysSet::TfrmsysSet(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : TfrmsysSet(ctx, Variant::Fields, parent, prompter)
{
}

TfrmsysSet::TfrmsysSet(AppContext &ctx, Variant variant, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_variant(variant)
{
    m_prompter.set(prompter);
    setObjectName(variant == Variant::Fields ? QStringLiteral("TfrmsysSet") : QStringLiteral("TfrmsysSet1"));
    setWindowTitle(QStringLiteral("联系信息"));
    build();
}

TfrmsysSet::~TfrmsysSet() = default;

void TfrmsysSet::build()
{
    ContactInfo info;
    // If loading fails, the error is shown and the dialog is still built from a
    // default-constructed ContactInfo.
    try {
        info = contactinfo::load(m_ctx.db());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_dltp = info.dltp;
    m_pjtp = info.pjtp;

    auto *group = new QGroupBox(QStringLiteral("联系信息设置"), this);
    auto *grid = new QGridLayout(group);
    int row = 0;
    QList<QWidget *> order;
    // Each edit takes its column as object name and as its m_fields key, advances the grid row,
    // and joins the Enter order.
    auto addText = [&](const QString &caption, const char *column, const QString &value) {
        auto *e = new QLineEdit(value, group);
        e->setObjectName(QString::fromLatin1(column));
        e->setMinimumWidth(320);
        auto *label = new QLabel(caption, group);
        label->setBuddy(e);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(e, row, 1);
        ++row;
        m_fields.append({column, e});
        order << e;
    };
    addText(QStringLiteral("公司名称："), "CPName", info.cpName);
    addText(QStringLiteral("软件名称："), "SoftMainName", info.softMainName);
    addText(QStringLiteral("联系电话："), "Tel", info.tel);
    addText(QStringLiteral("联  系  人："), "lxr", info.lxr);
    addText(QStringLiteral("公司地址："), "Addr", info.addr);
    addText(QStringLiteral("网址/邮箱："), "CPWeb", info.cpWeb);

    // Each picture takes two grid rows: caption with name, then the hint under it. After the six
    // text rows (0 to 5), dltp sits at row 6 with its hint at 7, pjtp at 8 with its hint at 9, and
    // the note at 10.
    auto addPicture = [&](const QString &caption, const char *column, const QString &value, const QString &hint) {
        auto *label = new QLabel(caption, group);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        if (m_variant == Variant::Fields) {
            auto *e = new QLineEdit(value, group);
            e->setObjectName(QString::fromLatin1(column));
            e->setReadOnly(true);
            label->setBuddy(e);
            grid->addWidget(e, row, 1);
            // Only the Fields variant registers picture edits, so field("dltp") is null in the
            // Labels variant.
            m_fields.append({column, e});
        } else {
            auto *name = new QLabel(value, group);
            name->setObjectName(QString::fromLatin1(column));
            grid->addWidget(name, row, 1);
        }
        ++row;
        auto *h = new QLabel(hint, group);
        h->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
        grid->addWidget(h, row++, 1);
    };
    addPicture(QStringLiteral("登录背景："), "dltp", info.dltp, QStringLiteral("大小为：352*231px,格式为jpg"));
    addPicture(QStringLiteral("主背景图："), "pjtp", info.pjtp, QStringLiteral("大小为：1000*520Px,格式为jpg"));
    auto *note =
        new QLabel(QStringLiteral("图片放在刷卡系统的当前文件夹下，可覆盖同名文件，可更换登录和主背景图"), group);
    note->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 2);

    m_save =
        new QPushButton(m_variant == Variant::Fields ? QStringLiteral("保存(&S)") : QStringLiteral("保存(F5)"), this);
    m_save->setObjectName(QStringLiteral("fbtnSave"));
    connect(m_save, &QPushButton::clicked, this, &TfrmsysSet::save);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The dialog's size follows the layout's size hint, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *chain = new EnterChain(this);
    // The Enter order covers only the six text edits.
    chain->setFields(order);
}

QLineEdit *TfrmsysSet::field(const char *column) const
{
    // Names are compared by content with qstrcmp, not by pointer; an unknown column gives nullptr.
    for (const auto &[name, edit] : m_fields)
        if (qstrcmp(name, column) == 0)
            return edit;
    return nullptr;
}

void TfrmsysSet::save()
{
    // field() is not checked for null; all six columns read below are added by build in both
    // variants.
    auto text = [this](const char *column) { return field(column)->text(); };
    ContactInfo info;
    info.cpName = text("CPName");
    info.softMainName = text("SoftMainName");
    info.tel = text("Tel");
    info.lxr = text("lxr");
    info.addr = text("Addr");
    info.cpWeb = text("CPWeb");
    // The picture names come from load time, not from the widgets.
    info.dltp = m_dltp;
    info.pjtp = m_pjtp;
    // On refusal the dialog stays open and the focus is unchanged.
    if (contactinfo::save(m_ctx, *m_prompter, info))
        accept();
}

void TfrmsysSet::keyPressEvent(QKeyEvent *event)
{
    // Only an unmodified F5, and only in the Labels variant, saves; every other key goes to
    // QDialog's own handling.
    if (m_variant == Variant::Labels && event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmsysSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        centreOnScreen(this);
        // CPName is always created by build, so this lookup is never null.
        field("CPName")->setFocus(Qt::OtherFocusReason);
    }
}

TfrmsysSet1::TfrmsysSet1(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : TfrmsysSet(ctx, Variant::Labels, parent, prompter)
{
}

void openContactInfo(AppContext &ctx, QWidget *parent)
{
    TfrmsysSet window(ctx, parent);
    window.exec();
}

void openContactInfoByKey(AppContext &ctx, QWidget *parent)
{
    TfrmsysSet1 window(ctx, parent);
    window.exec();
}

} // namespace hy
