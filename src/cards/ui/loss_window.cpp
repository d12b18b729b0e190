#include "loss_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfrmguashi::Tfrmguashi(AppContext &ctx, CardReader &reader, QWidget *parent)
    : CardSearchWindow(ctx, reader, cardops::CardSearchKind::Loss, parent)
{
    setObjectName(QStringLiteral("Tfrmguashi"));
    setWindowTitle(QStringLiteral("挂失处理"));
    m_action = new QPushButton(QStringLiteral("挂失(&G)"), this);
    m_action->setObjectName(QStringLiteral("fbtnAction"));
    m_action->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_action);
    actionArea()->addLayout(row);
    connect(m_action, &QPushButton::clicked, this, &Tfrmguashi::act);
}

void Tfrmguashi::act()
{
    if (cardops::reportLoss(m_ctx, prompter(), selectedCard())) {
        search();
        accept();
    }
}

void openLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent)
{
    Tfrmguashi window(ctx, reader, parent);
    window.exec();
}

} // namespace hy
