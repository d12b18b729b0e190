/*
 * A modal dialog that records one expense paid out. It collects an amount, a remark, a payee and a
 * handler, and passes them to expenses::recordExpense through save(). Both the OK button and Enter
 * in the last field call save(). If the save succeeds, the dialog accepts. If it fails, focus
 * moves to the field that the returned Outcome names. run() turns the dialog result into 1 or 2.
 */
#include "expense_window.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/text_format.h"
#include "sales/expenses.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfzcmoney::Tfzcmoney(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    // Hands the optional prompter to m_prompter, which save() dereferences to report a failed
    // recording.
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfzcmoney"));
    setWindowTitle(QStringLiteral("支出付费"));

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("fedtAmount"));
    auto *v = new QDoubleValidator(m_amount);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::StandardNotation);
    // Two decimals means a third decimal digit cannot be typed: "12.34" is accepted, "12.345" is
    // not.
    v->setDecimals(2);
    m_amount->setValidator(v);
    m_amount->setAlignment(Qt::AlignRight);
    m_amount->setText(fmt::fixed2(0));
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("memoRemark"));
    m_remark->setFixedHeight(80);
    m_payee = new QLineEdit(this);
    m_payee->setObjectName(QStringLiteral("fedtPayee"));
    m_handler = new QLineEdit(this);
    m_handler->setObjectName(QStringLiteral("fedtHandler"));

    auto *grid = new QGridLayout;
    const struct {
        const char *caption;
        QWidget *w;
    } rows[] = {{"支出金额:", m_amount}, {"支出备注:", m_remark}, {"领 款 人:", m_payee}, {"经 办 人:", m_handler}};
    int r = 0;
    for (const auto &row : rows) {
        auto *l = new QLabel(QString::fromUtf8(row.caption), this);
        l->setBuddy(row.w);
        // The label is top-aligned so it lines up with the first line of the 80-pixel remark box
        // rather than its middle.
        grid->addWidget(l, r, 0, Qt::AlignTop);
        grid->addWidget(row.w, r, 1);
        ++r;
    }
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("fbtnCancel"));
    // In a QDialog, autoDefault buttons would take Enter. Turning that off leaves Enter to the
    // EnterChain, so it moves between fields instead of clicking a button.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(buttons);

    // Enter moves through the fields, the remark included; in "经 办 人" it
    // presses "确定(&O)".
    auto *chain = new EnterChain(this);
    chain->setFields({m_amount, m_remark, m_payee, m_handler});
    chain->setOnLast([this] { save(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

Tfzcmoney::~Tfzcmoney() = default;

int Tfzcmoney::run(AppContext &ctx, Mode, QWidget *parent)
{
    Tfzcmoney w(ctx, parent);
    // The mode is ignored. Cancel, Esc and closing the window all give a result other than
    // Accepted, so they all map to 2.
    return w.exec() == QDialog::Accepted ? 1 : 2;
}

void Tfzcmoney::save()
{
    expenses::ExpenseInput in;
    in.amount = QLocale::c().toDouble(m_amount->text().trimmed());
    in.remark = m_remark->toPlainText();
    in.payee = m_payee->text();
    in.handler = m_handler->text();
    const Outcome o = expenses::recordExpense(m_ctx, *m_prompter, in);
    // Outcome tests true on success. Only then is the dialog closed as accepted.
    if (o) {
        accept();
        return;
    }
    // Only the payee and handler fields can be focused from here; any other focus target leaves
    // focus where it was.
    if (o.focus == expenses::fieldPayee())
        m_payee->setFocus();
    else if (o.focus == expenses::fieldHandler())
        m_handler->setFocus();
}

} // namespace hy
