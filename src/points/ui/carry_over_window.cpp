#include "carry_over_window.h"

#include "core/text_format.h"
#include "points/points_texts.h"
#include "points/ui/points_card_reading.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfaddjfjz::Tfaddjfjz(AppContext &ctx, CardReader &reader, Mode, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    setObjectName(QStringLiteral("Tfaddjfjz"));
    setWindowTitle(QStringLiteral("积分结转"));
    setToolTip(QStringLiteral("将积分转为钱并直接存于会员卡内"));

    auto shown = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    m_cardNo = new QLineEdit(this);
    m_cardNo->setObjectName(QStringLiteral("fedtCardNo"));
    m_cardNo->setMaxLength(30);
    m_name = shown("fedtName");
    m_points = new QDoubleSpinBox(this);
    m_points->setObjectName(QStringLiteral("fedtPoints"));
    m_points->setRange(-100000000.0, 100000000.0);
    m_points->setDecimals(2);
    m_points->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_points->setAlignment(Qt::AlignRight);
    m_points->setGroupSeparatorShown(false);
    m_balance = shown("fedtBalance");
    m_expiry = shown("fedtExpiry");
    m_cardRemark = shown("fedtCardRemark");
    m_type = shown("fedtType");
    m_state = shown("fedtState");
    m_available = shown("fedtAvailable");
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("fedtRemark"));
    m_remark->setMaxLength(250);
    m_identity = shown("fedtIdentity");
    for (QLineEdit *e : {m_balance, m_available})
        e->setAlignment(Qt::AlignRight);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    auto pair = [&](int r, int c, const QString &text, QWidget *field, int span = 1) {
        auto *l = new QLabel(text, this);
        l->setBuddy(field);
        grid->addWidget(l, r, c * 2, Qt::AlignRight);
        grid->addWidget(field, r, c * 2 + 1, 1, span);
    };
    pair(0, 0, QStringLiteral("会员卡号:"), m_cardNo);
    pair(0, 1, QStringLiteral("会员姓名:"), m_name);
    pair(1, 0, QStringLiteral("卡片类型:"), m_type);
    pair(1, 1, QStringLiteral("卡片状态:"), m_state);
    pair(2, 0, QStringLiteral("卡内余额:"), m_balance);
    pair(2, 1, QStringLiteral("卡内积分:"), m_available);
    pair(3, 0, QStringLiteral("到期时间:"), m_expiry);
    pair(3, 1, QStringLiteral("身份证号："), m_identity);
    pair(4, 0, QStringLiteral("备注信息:"), m_cardRemark, 3);
    pair(5, 0, QStringLiteral("结转积分:"), m_points);
    pair(6, 0, QStringLiteral("结转备注:"), m_remark, 3);
    m_read = new QPushButton(QStringLiteral("读卡"), this);
    m_read->setObjectName(QStringLiteral("fbtnRead"));
    m_read->setAutoDefault(false);
    grid->addWidget(m_read, 0, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    setMinimumWidth(620);

    m_read->setVisible(showsReadButton(ctx));
    m_expiry->setText(fmt::date(ctx.clock().today()));
    connect(m_read, &QPushButton::clicked, this, &Tfaddjfjz::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfaddjfjz::book);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cardNo, &QLineEdit::textEdited, this, [this] { clearCard(); });

    m_chain = new EnterChain(this);
    m_chain->setFields({m_cardNo, m_points, m_remark});
    m_chain->setHandler(m_cardNo, [this] {
        loadCard();
        return false;
    });
    m_chain->setOnLast([this] { book(); });
}

Tfaddjfjz::~Tfaddjfjz() = default;

Prompter &Tfaddjfjz::prompter()
{
    return *m_prompter;
}

void Tfaddjfjz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_cardNo->setFocus();
}

void Tfaddjfjz::clearCard()
{
    m_card.reset();
    for (QLineEdit *e : {m_name, m_balance, m_cardRemark, m_type, m_state, m_available, m_identity})
        e->clear();
    m_state->setStyleSheet(QString());
}

void Tfaddjfjz::loadCard()
{
    clearCard();
    m_card = points::loadCarryOverCard(m_ctx, prompter(), m_cardNo->text());
    if (!m_card) {
        m_cardNo->clear();
        m_cardNo->setFocus();
        return;
    }
    const points::CarryOverCard &c = *m_card;
    m_name->setText(c.name);
    m_balance->setText(fmt::fixed2(c.balance));
    m_expiry->setText(c.expiry.left(10));
    m_cardRemark->setText(c.remark);
    m_type->setText(c.typeName);
    m_state->setText(c.state);
    m_state->setStyleSheet(c.state == points::cardInUse() ? QString() : QStringLiteral("color: red;"));
    m_available->setText(fmt::fixed2(c.points));
    m_identity->setText(c.identityNo);
    m_points->setValue(c.points);
    m_points->setFocus();
    m_points->selectAll();
}

void Tfaddjfjz::readCard()
{
    const CardReadResult read =
        readPointsCard(m_ctx, m_reader, prompter(), PointsCardRead::Plain, ContactlessReadOptions::onButton());
    if (read.stopped())
        return;
    if (read.isRead())
        m_cardNo->setText(read.number);
    // A card read must be in use; a refused one is not kept in the window.
    if (!points::readCardUsable(m_ctx, prompter(), m_cardNo->text())) {
        clearCard();
        return;
    }
    loadCard();
}

void Tfaddjfjz::book()
{
    m_points->interpretText();
    points::CarryOverInput in;
    in.card = m_card;
    in.typedCardNo = m_cardNo->text();
    in.points = m_points->value();
    in.pointsText = m_points->text();
    in.remark = m_remark->text();
    const Outcome done = points::carryOver(m_ctx, prompter(), in);
    if (done) {
        accept();
        return;
    }
    if (done.focus == points::fieldCardNo()) {
        m_cardNo->setFocus();
    } else if (done.focus == points::fieldPoints()) {
        // Asking for more than the card holds shows all of it again.
        if (m_card && in.points > m_card->points)
            m_points->setValue(m_card->points);
        m_points->setFocus();
        m_points->selectAll();
    }
}

void openCarryOver(AppContext &ctx, QWidget *parent)
{
    Tfaddjfjz window(ctx, pointsCardReader(ctx), Tfaddjfjz::Mode::Recharge, parent);
    window.exec();
}

} // namespace hy
