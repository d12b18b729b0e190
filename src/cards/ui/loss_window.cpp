/*
 * Builds the loss-report and cancel-loss windows on the shared card search window. The constructor
 * takes the title, the action caption and whether to poll contactless cards from the search kind,
 * and act() hands the selected card to the cardops operation of that kind. The two named
 * subclasses fix the kind and the object name, and the open functions run each one modally.
 */
#include "loss_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

LossWindow::LossWindow(AppContext &ctx, CardReader &reader, cardops::CardSearchKind kind, QWidget *parent)
    : CardSearchWindow(ctx, reader, kind, parent), m_kind(kind)
{
    const bool report = kind == cardops::CardSearchKind::Loss;
    setWindowTitle(report ? QStringLiteral("挂失处理") : QStringLiteral("取消挂失"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(makeActionButton(report ? QStringLiteral("挂失(&G)") : QStringLiteral("取消挂失(&G)")));
    actionArea()->addLayout(row);
    // Only the cancel-loss window polls; false keeps the poll going after a read, so each card
    // held to the reader is searched in turn.
    if (!report)
        pollContactless(false);
}

void LossWindow::act()
{
    const Outcome done = m_kind == cardops::CardSearchKind::Loss
                             ? cardops::reportLoss(m_ctx, prompter(), selectedCard())
                             : cardops::cancelLoss(m_ctx, prompter(), selectedCard());
    // On a failed operation nothing more happens, and the window stays open with its search and
    // grid as they were.
    if (done) {
        search();
        accept();
    }
}

Tfrmguashi::Tfrmguashi(AppContext &ctx, CardReader &reader, QWidget *parent)
    : LossWindow(ctx, reader, cardops::CardSearchKind::Loss, parent)
{
    setObjectName(QStringLiteral("Tfrmguashi"));
}

Tfrmnoguashi::Tfrmnoguashi(AppContext &ctx, CardReader &reader, QWidget *parent)
    : LossWindow(ctx, reader, cardops::CardSearchKind::CancelLoss, parent)
{
    setObjectName(QStringLiteral("Tfrmnoguashi"));
}

void openLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent)
{
    Tfrmguashi window(ctx, reader, parent);
    window.exec();
}

void openCancelLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent)
{
    Tfrmnoguashi window(ctx, reader, parent);
    window.exec();
}

} // namespace hy
