#include "points_adjustment_window.h"

#include "cards/contactless_card_poller.h"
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

Tfaddjf::Tfaddjf(AppContext &ctx, CardReader &reader, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    setObjectName(QStringLiteral("Tfaddjf"));
    setWindowTitle(QStringLiteral("卡操作"));

    m_cardNo = new QLineEdit(this);
    m_cardNo->setObjectName(QStringLiteral("fedtCardNo"));
    m_cardNo->setMaxLength(30);
    m_name = new QLineEdit(this);
    m_name->setReadOnly(true);
    m_name->setFocusPolicy(Qt::ClickFocus);
    m_points = new QDoubleSpinBox(this);
    m_points->setObjectName(QStringLiteral("fedtPoints"));
    m_points->setRange(-100000000.0, 100000000.0);
    m_points->setDecimals(2);
    m_points->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_points->setAlignment(Qt::AlignRight);
    m_points->setGroupSeparatorShown(false);
    m_current = new QLineEdit(this);
    m_current->setReadOnly(true);
    m_current->setFocusPolicy(Qt::ClickFocus);
    m_current->setAlignment(Qt::AlignRight);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("fedtRemark"));
    m_remark->setMaxLength(250);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    auto row = [&](int r, const QString &text, QWidget *field) {
        auto *l = new QLabel(text, this);
        l->setBuddy(field);
        grid->addWidget(l, r, 0, Qt::AlignRight);
        grid->addWidget(field, r, 1);
    };
    row(0, QStringLiteral("会员卡号:"), m_cardNo);
    row(1, QStringLiteral("会员姓名:"), m_name);
    row(2, QStringLiteral("增减积分:"), m_points);
    row(3, QStringLiteral("卡内余分:"), m_current);
    row(4, QStringLiteral("操作备注:"), m_remark);
    m_read = new QPushButton(QStringLiteral("读卡"), this);
    m_read->setObjectName(QStringLiteral("fbtnRead"));
    m_read->setAutoDefault(false);
    grid->addWidget(m_read, 0, 2);
    grid->setColumnStretch(1, 1);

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
    setMinimumWidth(420);

    m_read->setVisible(showsReadButton(ctx));
    connect(m_read, &QPushButton::clicked, this, &Tfaddjf::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfaddjf::book);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A number typed after loading names another card: the loaded one is dropped.
    connect(m_cardNo, &QLineEdit::textEdited, this, [this] { clearCard(); });

    m_chain = new EnterChain(this);
    m_chain->setFields({m_cardNo, m_points, m_remark});
    m_chain->setHandler(m_cardNo, [this] {
        loadCard();
        return false;
    });
    m_chain->setOnLast([this] { book(); });

    m_poller = new ContactlessCardPoller(reader, ctx.cardKind, this);
    m_poller->setStopAfterFirstRead(true);
    connect(m_poller, &ContactlessCardPoller::cardNumberRead, this, [this](const QString &number) {
        m_cardNo->setText(number);
        loadCard();
    });
}

Tfaddjf::~Tfaddjf() = default;

Prompter &Tfaddjf::prompter()
{
    return *m_prompter;
}

void Tfaddjf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_read->isVisible())
        m_read->setFocus();
    else
        m_cardNo->setFocus();
    m_poller->start();
}

void Tfaddjf::clearCard()
{
    m_card.reset();
    m_name->clear();
    m_current->clear();
}

void Tfaddjf::loadCard()
{
    clearCard();
    m_card = points::loadAdjustmentCard(m_ctx, prompter(), m_cardNo->text());
    if (!m_card) {
        m_cardNo->clear();
        m_cardNo->setFocus();
        return;
    }
    m_name->setText(m_card->name);
    m_current->setText(fmt::fixed2(m_card->points));
    m_points->setFocus();
    m_points->selectAll();
}

void Tfaddjf::readCard()
{
    const CardReadResult read =
        readPointsCard(m_ctx, m_reader, prompter(), PointsCardRead::KeyVerifying, ContactlessReadOptions::silent());
    if (read.stopped())
        return;
    // A number that could not be read leaves the typed one, which is looked up.
    if (read.isRead())
        m_cardNo->setText(read.number);
    loadCard();
}

void Tfaddjf::book()
{
    m_points->interpretText();
    points::AdjustmentInput in;
    in.card = m_card;
    in.typedCardNo = m_cardNo->text();
    in.points = m_points->value();
    in.pointsText = m_points->text();
    in.remark = m_remark->text();
    const Outcome done = points::adjustPoints(m_ctx, prompter(), in);
    if (done) {
        accept();
        return;
    }
    if (done.focus == points::fieldCardNo())
        m_cardNo->setFocus();
}

void openPointsAdjustment(AppContext &ctx, QWidget *parent)
{
    Tfaddjf window(ctx, pointsCardReader(ctx), parent);
    window.exec();
}

} // namespace hy
