/*
 * Builds the permissions dialog: an operator combo box above two lists, one of offered purviews
 * not held and one of those held. Buttons move one entry or all entries between the lists and save
 * the held set. Each item carries its purview number under NumberRole, and every read of the lists
 * goes through that number rather than the shown name, so a number with no purview entry survives
 * being moved. Changing the operator reloads both lists from the database, and save sends the
 * operator key and the held numbers to permissions::save, which does its own prompting.
 */
#include "permissions_window.h"

#include "core/db_error.h"
#include "core/purviews.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

namespace {

// Role holding each item's purview number; fill and moveCurrent set it and numbersOf reads it.
constexpr int NumberRole = Qt::UserRole + 1;

// The offered purviews in display order; the available list is this order minus the held numbers.
QList<int> allOffered()
{
    const auto &order = purviews::offeredOrder();
    return QList<int>(order.begin(), order.end());
}

} // namespace

Tfrmxt_qxGL::Tfrmxt_qxGL(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_qxGL"));
    setWindowTitle(QStringLiteral("权限管理"));

    m_operators = new QComboBox(this);
    m_operators->setObjectName(QStringLiteral("fcbOperator"));
    m_operators->setEditable(false);
    m_operators->setMinimumWidth(240);
    auto *operatorLabel = new QLabel(QStringLiteral("请选择要授权的操作员:"), this);
    operatorLabel->setBuddy(m_operators);

    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("flbAvailable"));
    m_held = new QListWidget(this);
    m_held->setObjectName(QStringLiteral("flbHeld"));
    for (QListWidget *l : {m_available, m_held})
        l->setMinimumSize(200, 360);
    auto *availableLabel = new QLabel(QStringLiteral("可用权限列表:"), this);
    availableLabel->setBuddy(m_available);
    auto *heldLabel = new QLabel(QStringLiteral("已有权限列表:"), this);
    heldLabel->setBuddy(m_held);

    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton *toHeld = button(QStringLiteral(">"), "fbtnAdd");
    QPushButton *allHeld = button(QStringLiteral(">>"), "fbtnAddAll");
    QPushButton *toAvailable = button(QStringLiteral("<"), "fbtnRemove");
    QPushButton *noneHeld = button(QStringLiteral("<<"), "fbtnRemoveAll");
    QPushButton *saveButton = button(QStringLiteral("保存(&S)"), "fbtnSave");
    QPushButton *back = button(QStringLiteral("返回(&E)"), "fbtnReturn");

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {toHeld, allHeld, toAvailable, noneHeld})
        middle->addWidget(b);
    middle->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(heldLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_held, 1, 2);

    auto *top = new QHBoxLayout;
    top->addWidget(operatorLabel);
    top->addWidget(m_operators, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(saveButton);
    bottom->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    connect(toHeld, &QPushButton::clicked, this, &Tfrmxt_qxGL::moveToHeld);
    connect(toAvailable, &QPushButton::clicked, this, &Tfrmxt_qxGL::moveToAvailable);
    connect(allHeld, &QPushButton::clicked, this, &Tfrmxt_qxGL::holdAll);
    connect(noneHeld, &QPushButton::clicked, this, &Tfrmxt_qxGL::holdNone);
    connect(saveButton, &QPushButton::clicked, this, &Tfrmxt_qxGL::save);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a name moves it at once.
    connect(m_available, &QListWidget::itemClicked, this, &Tfrmxt_qxGL::moveToHeld);
    connect(m_held, &QListWidget::itemClicked, this, &Tfrmxt_qxGL::moveToAvailable);

    // Filled before the operators load, so the list is populated even when the operator query
    // fails or returns nobody.
    fill(m_available, allOffered());
    try {
        for (const permissions::OperatorEntry &e : permissions::operatorEntries(ctx.db()))
            m_operators->addItem(e.shown, e.userId);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    // Connected only after filling, because the first addItem already moves the index from -1 to
    // 0. setCurrentIndex(0) therefore emits nothing, and loadOperator is called directly.
    connect(m_operators, &QComboBox::currentIndexChanged, this, &Tfrmxt_qxGL::loadOperator);
    if (m_operators->count() > 0) {
        m_operators->setCurrentIndex(0);
        loadOperator();
    }
}

Tfrmxt_qxGL::~Tfrmxt_qxGL() = default;

void Tfrmxt_qxGL::fill(QListWidget *list, const QList<int> &numbers)
{
    list->clear();
    for (int n : numbers) {
        const Purview *p = purviews::find(n);
        // A number with no purview entry is shown as its digits, e.g. 57 becomes "57".
        auto *item = new QListWidgetItem(p ? p->listName : QString::number(n), list);
        item->setData(NumberRole, n);
    }
}

QList<int> Tfrmxt_qxGL::numbersOf(const QListWidget *list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(NumberRole).toInt();
    return out;
}

void Tfrmxt_qxGL::loadOperator()
{
    // The operator is the key held with the entry, not read back from its text.
    const QString userId = m_operators->currentData().toString();
    QList<int> held;
    try {
        // An empty key (no operator) or a failed read leaves held empty, so every offered purview
        // appears as available.
        if (!userId.isEmpty())
            held = permissions::heldOffered(m_ctx.db(), userId);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    // Held numbers keep the order heldOffered returned, and available ones keep the offered order.
    QList<int> available;
    for (int n : allOffered())
        if (!held.contains(n))
            available << n;
    fill(m_available, available);
    fill(m_held, held);
}

void Tfrmxt_qxGL::moveCurrent(QListWidget *from, QListWidget *to)
{
    QListWidgetItem *item = from->currentItem();
    if (!item)
        return;
    const int n = item->data(NumberRole).toInt();
    // takeItem only detaches the item, so it is deleted here.
    delete from->takeItem(from->row(item));
    // A number already in the target is not added twice, but the source item is still removed. For
    // example, moving 5 when the target already holds 5 just drops it from the source.
    if (!numbersOf(to).contains(n)) {
        auto *moved = new QListWidgetItem(purviews::find(n) ? purviews::find(n)->listName : QString::number(n), to);
        moved->setData(NumberRole, n);
    }
}

void Tfrmxt_qxGL::moveToHeld()
{
    moveCurrent(m_available, m_held);
}

void Tfrmxt_qxGL::moveToAvailable()
{
    moveCurrent(m_held, m_available);
}

void Tfrmxt_qxGL::holdAll()
{
    // Refilled from the offered order, so any order built up by single moves is reset.
    fill(m_held, allOffered());
    m_available->clear();
}

void Tfrmxt_qxGL::holdNone()
{
    fill(m_available, allOffered());
    m_held->clear();
}

void Tfrmxt_qxGL::save()
{
    permissions::PermissionsInput in;
    // The key is empty when no operator is listed.
    in.userId = m_operators->currentData().toString();
    in.held = numbersOf(m_held);
    const Outcome out = permissions::save(m_ctx, *m_prompter, in);
    // Focus returns to the combo box only when save failed and named the operator field as the
    // cause.
    if (!out && out.focus == permissions::operatorField())
        m_operators->setFocus(Qt::OtherFocusReason);
}

void openPermissionsWindow(AppContext &ctx, QWidget *parent)
{
    Tfrmxt_qxGL window(ctx, parent);
    window.exec();
}

} // namespace hy
