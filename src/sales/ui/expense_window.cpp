#include "expense_window.h"

#include "app/app_context.h"
#include "app/prompter.h"
#include "app/text_format.h"
#include "app/ui/message_box_prompter.h"
#include "sales/expenses.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfzcmoney::Tfzcmoney(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    if (!prompter) {
        m_ownPrompter = std::make_unique<MessageBoxPrompter>(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    setObjectName(QStringLiteral("Tfzcmoney"));
    setWindowTitle(QStringLiteral("支出付费"));

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("fedtAmount"));
    auto *v = new QDoubleValidator(m_amount);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::StandardNotation);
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
        grid->addWidget(l, r, 0, Qt::AlignTop);
        grid->addWidget(row.w, r, 1);
        ++r;
    }
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("fbtnCancel"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(buttons);

    for (QWidget *w : {static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_remark),
                       static_cast<QWidget *>(m_payee), static_cast<QWidget *>(m_handler)})
        w->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

Tfzcmoney::~Tfzcmoney() = default;

int Tfzcmoney::run(AppContext &ctx, const QString &mode, QWidget *parent)
{
    Q_UNUSED(mode);
    Tfzcmoney w(ctx, parent);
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
    if (o) {
        accept();
        return;
    }
    if (o.focus == expenses::fieldPayee())
        m_payee->setFocus();
    else if (o.focus == expenses::fieldHandler())
        m_handler->setFocus();
}

bool Tfzcmoney::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == m_amount)
                m_remark->setFocus();
            else if (watched == m_remark)
                m_payee->setFocus();
            else if (watched == m_payee)
                m_handler->setFocus();
            else if (watched == m_handler)
                save();
            else
                return QDialog::eventFilter(watched, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace hy
