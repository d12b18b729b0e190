/*
 * Builds the cancel-loss dialog on the shared card search window. It adds its own action button to
 * the action area, wired straight to act(), and starts contactless polling that keeps running
 * after each read. Only a successful cancel refreshes the search and closes the window.
 */
#include "cancel_loss_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfrmnoguashi::Tfrmnoguashi(AppContext &ctx, CardReader &reader, QWidget *parent)
    : CardSearchWindow(ctx, reader, cardops::CardSearchKind::CancelLoss, parent)
{
    setObjectName(QStringLiteral("Tfrmnoguashi"));
    setWindowTitle(QStringLiteral("取消挂失"));
    m_action = new QPushButton(QStringLiteral("取消挂失(&G)"), this);
    m_action->setObjectName(QStringLiteral("fbtnAction"));
    m_action->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_action);
    actionArea()->addLayout(row);
    connect(m_action, &QPushButton::clicked, this, &Tfrmnoguashi::act);
    pollContactless(false);
}

void Tfrmnoguashi::act()
{
    // The window stays open when cancelLoss reports failure, so the same row can be retried.
    if (cardops::cancelLoss(m_ctx, prompter(), selectedCard())) {
        search();
        accept();
    }
}

void openCancelLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent)
{
    Tfrmnoguashi window(ctx, reader, parent);
    window.exec();
}

} // namespace hy
