/*
 * Runs one checkout as a modal dialog. The constructor opens a pending sale, and the first show
 * asks for a card, falling back to a walk-in customer. Goods are then added, edited and deleted as
 * lines of that sale, and the totals, payment panel and SMS text are recomputed after each change.
 * The payment amounts live in one stacked panel per PaymentMode: setPayment() writes only the
 * current mode's fields and payment() reads them back. settle() hands everything to settleSale;
 * after it succeeds m_settled locks the window, and done() drops the pending sale when the dialog
 * closes unsettled.
 */
#include "checkout_window.h"

#include "sale_lines_model.h"
#include "sale_lines_view.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "core/query_table_model.h"
#include "core/text_format.h"
#include "notify/web_sms.h"
#include "widgets/card_verify_dialog.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace hy {

using namespace checkout;

namespace {

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

// Read-only fields take focus only by click, so Tab passes over them.
QLineEdit *field(QWidget *parent, const char *name, bool editable = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(!editable);
    if (!editable)
        e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// Editable money field: C locale, two decimals, right-aligned, starting at 0.00.
QLineEdit *amountField(QWidget *parent, const char *name)
{
    auto *e = field(parent, name, true);
    auto *v = new QDoubleValidator(e);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setDecimals(2);
    e->setValidator(v);
    e->setAlignment(Qt::AlignRight);
    e->setText(fmt::fixed2(0));
    return e;
}

double amount(const QLineEdit *e)
{
    // Parses in the C locale to match the validator and passes the value through money::round2.
    // Empty text parses as 0.
    return money::round2(QLocale::c().toDouble(e->text().trimmed()));
}

void setAmount(QLineEdit *e, double v)
{
    e->setText(fmt::fixed2(v));
}

QLabel *labelFor(QWidget *parent, const QString &caption, QWidget *buddy)
{
    auto *l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
}

void setRed(QLineEdit *e, bool red)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
    e->setPalette(p);
}

// The order must match the order in which panelGrid adds pages to m_panels, because showPanelFor
// uses the enum value as the stacked index.
enum Panel { CardPanel, CashPanel, CreditPanel, VoucherPanel, CombinedPanel, NoPanel };

} // namespace

Tfrmxf_KXF::Tfrmxf_KXF(AppContext &ctx, CardVerifier verifier, SmsSender sms, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_verifier(std::move(verifier)), m_sms(std::move(sms))
{
    m_prompter.set(prompter);
    setObjectName(u("Tfrmxf_KXF"));
    setWindowTitle(u("消费"));
    buildUi();
    installKeys();
    // The sale is opened in the constructor, so run() can test m_sale before anything is shown.
    openSale();
}

Tfrmxf_KXF::~Tfrmxf_KXF() = default;

bool Tfrmxf_KXF::run(AppContext &ctx, CardVerifier verifier, SmsSender sms, QWidget *parent)
{
    Tfrmxf_KXF w(ctx, std::move(verifier), std::move(sms), parent);
    // A zero m_sale means opening failed and the error was already shown, so the dialog is never
    // shown.
    if (w.m_sale == 0)
        return false;
    return w.exec() == QDialog::Accepted;
}

Tfrmxf_KXF::CardVerifier Tfrmxf_KXF::cardVerificationDialog(AppContext &ctx)
{
    return [&ctx](QWidget *parent) -> std::optional<QString> {
        const QString id = verifyCard(ctx, parent);
        // An empty id becomes nullopt, which selectCard treats as a walk-in sale.
        if (id.isEmpty())
            return std::nullopt;
        return id;
    };
}

bool Tfrmxf_KXF::open(AppContext &ctx, QWidget *parent)
{
    // The gateway's answer is not examined; the sale is recorded already.
    return run(
        ctx, cardVerificationDialog(ctx),
        [&ctx](const QString &mobile, const QString &text) { sendOperationSms(ctx, true, mobile, text); }, parent);
}

void Tfrmxf_KXF::buildUi()
{
    auto *root = new QVBoxLayout(this);

    // Member
    auto *member = new QGroupBox(this);
    auto *mg = new QGridLayout(member);
    m_kind = new QComboBox(member);
    m_kind->setObjectName(u("cbKind"));
    // Index 0 stands for a card sale and index 1 for walk-in; chooseKind's connection and
    // applyCard rely on this order.
    m_kind->addItems({pendingMarker(), walkInMarker()});
    m_cardId = field(member, "fedtCardId");
    m_balance = field(member, "fedtBalance");
    m_name = field(member, "fedtName");
    m_typeName = field(member, "fedtTypeName");
    m_discount = field(member, "fedtDiscount");
    m_points = field(member, "fedtPoints");
    m_memberKey = field(member, "fedtMemberKey");
    m_birthday = field(member, "fedtBirthday");
    m_expiry = field(member, "fedtExpiry");
    m_gift = field(member, "fedtGiftBalance");
    m_mobile = field(member, "fedtMobile");
    m_cardRemark = new QPlainTextEdit(member);
    m_cardRemark->setObjectName(u("memoCardRemark"));
    m_cardRemark->setFixedHeight(48);
    m_photo = new QLabel(member);
    m_photo->setObjectName(u("imgPhoto"));
    m_photo->setFixedSize(96, 120);
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setAlignment(Qt::AlignCenter);

    const struct {
        const char *caption;
        QWidget *w;
    } cells[] = {{"交易类型:", m_kind},   {"会员卡号:", m_cardId},    {"卡内余额:", m_balance},
                 {"会员姓名:", m_name},   {"卡片类型:", m_typeName},  {"默认折扣:", m_discount},
                 {"可用积分:", m_points}, {"身份证号:", m_memberKey}, {"会员生日:", m_birthday},
                 {"卡 到 期:", m_expiry}, {"赠送帐户:", m_gift},      {"手机号码:", m_mobile}};
    int i = 0;
    // Twelve cells fill three per row: cell i goes to row i/3 and column pair (i%3)*2. For
    // example, cell 7 ("身份证号:") lands in row 2, columns 2 and 3. The remark takes row 4, and the
    // photo takes columns 6 and 7.
    for (const auto &c : cells) {
        const int row = i / 3;
        const int col = (i % 3) * 2;
        mg->addWidget(labelFor(member, u(c.caption), c.w), row, col);
        mg->addWidget(c.w, row, col + 1);
        ++i;
    }
    mg->addWidget(labelFor(member, u("备注信息:"), m_cardRemark), 4, 0);
    mg->addWidget(m_cardRemark, 4, 1, 1, 5);
    mg->addWidget(labelFor(member, u("相片:"), m_photo), 0, 6, Qt::AlignTop);
    mg->addWidget(m_photo, 0, 7, 5, 1);
    root->addWidget(member);

    // Goods
    auto *goodsBox = new QHBoxLayout;
    auto *entry = new QGridLayout;
    m_quantity = field(this, "fedtQuantity", true);
    m_quantity->setText(u("1"));
    m_quantity->setAlignment(Qt::AlignRight);
    m_code = field(this, "fedtCode", true);
    m_add = new QPushButton(u("增加(F2)"), this);
    m_add->setObjectName(u("fbtnAdd"));
    m_delete = new QPushButton(u("删除(F9)"), this);
    m_delete->setObjectName(u("fbtnDelete"));
    m_add->setAutoDefault(false);
    m_delete->setAutoDefault(false);
    entry->addWidget(labelFor(this, u("消费数量:"), m_quantity), 0, 0);
    entry->addWidget(m_quantity, 0, 1);
    entry->addWidget(labelFor(this, u("商品编号:"), m_code), 1, 0);
    entry->addWidget(m_code, 1, 1);
    entry->addWidget(m_add, 2, 0);
    entry->addWidget(m_delete, 2, 1);
    entry->setRowStretch(3, 1);
    goodsBox->addLayout(entry);

    m_goodsModel = new QueryTableModel(this);
    m_goodsModel->setColumns({{u("spmc"), u("名称"), CellFormat::Text, 14},
                              {u("jm"), u("编号"), CellFormat::Text, 10},
                              {u("dw"), u("单位"), CellFormat::Text, 4},
                              {u("sj"), u("单价"), CellFormat::Money, 8},
                              {u("kc"), u("库存"), CellFormat::Number, 6},
                              {u("spys"), u("颜色"), CellFormat::Text, 6},
                              {u("spcc"), u("尺码"), CellFormat::Text, 6}});
    m_goods = new QTableView(this);
    m_goods->setObjectName(u("gridGoods"));
    m_goods->setModel(m_goodsModel);
    m_goods->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_goods->setSelectionMode(QAbstractItemView::SingleSelection);
    m_goods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_goods->verticalHeader()->setDefaultSectionSize(22);
    m_goods->verticalHeader()->hide();
    m_goods->horizontalHeader()->setStretchLastSection(true);
    m_goods->setFixedHeight(130);
    goodsBox->addWidget(m_goods, 1);
    root->addLayout(goodsBox);

    // Lines
    m_linesModel = new SaleLinesModel(this);
    // An edit in the lines grid goes to editLine, which writes it to the sale and reports whether
    // the value was taken.
    m_linesModel->setEditHandler([this](qint64 id, LineColumn col, const QVariant &v) { return editLine(id, col, v); });
    m_lines = new SaleLinesView(this);
    m_lines->setObjectName(u("gridLines"));
    m_lines->setModel(m_linesModel);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_lines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    m_lines->verticalHeader()->setDefaultSectionSize(22);
    m_lines->verticalHeader()->hide();
    m_lines->horizontalHeader()->setStretchLastSection(true);
    m_lines->setMinimumHeight(130);
    root->addWidget(m_lines, 1);

    // Totals, payment and message
    auto *bottom = new QHBoxLayout;
    auto *pay = new QGroupBox(this);
    auto *pg = new QGridLayout(pay);
    m_due = amountField(pay, "fedtDue");
    m_pay = amountField(pay, "fedtPay");
    // "实收" follows "应收" at opening; it takes typing only once the last
    // line of a sale has been deleted.
    m_pay->setReadOnly(true);
    m_pay->setFocusPolicy(Qt::ClickFocus);
    m_modeBox = new QComboBox(pay);
    m_modeBox->setObjectName(u("cbMode"));
    m_modeBox->addItems(modeListTexts());
    pg->addWidget(labelFor(pay, u("应收:"), m_due), 0, 0);
    pg->addWidget(m_due, 0, 1);
    pg->addWidget(labelFor(pay, u("实收:"), m_pay), 0, 2);
    pg->addWidget(m_pay, 0, 3);
    pg->addWidget(labelFor(pay, u("结帐方式:"), m_modeBox), 1, 0);
    pg->addWidget(m_modeBox, 1, 1);

    m_panels = new QStackedWidget(pay);
    m_panels->setObjectName(u("panels"));
    // Pages are added in call order, and this order is what the Panel enum indexes.
    auto panelGrid = [&](const char *name) {
        auto *w = new QWidget(m_panels);
        w->setObjectName(QString::fromLatin1(name));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        m_panels->addWidget(w);
        return std::make_pair(w, g);
    };
    {
        auto [w, g] = panelGrid("panelCard");
        m_cardAmount = amountField(w, "fedtCard");
        m_giftAmount = amountField(w, "fedtGift");
        m_giftLabel = labelFor(w, u("赠送账户:"), m_giftAmount);
        g->addWidget(labelFor(w, u("主帐户:"), m_cardAmount), 0, 0);
        g->addWidget(m_cardAmount, 0, 1);
        g->addWidget(m_giftLabel, 0, 2);
        g->addWidget(m_giftAmount, 0, 3);
    }
    {
        auto [w, g] = panelGrid("panelCash");
        m_cash = amountField(w, "fedtCash");
        m_change = new QLabel(w);
        m_change->setObjectName(u("lblChange"));
        QFont f = m_change->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        m_change->setFont(f);
        g->addWidget(labelFor(w, u("现金:"), m_cash), 0, 0);
        g->addWidget(m_cash, 0, 1);
        g->addWidget(m_change, 0, 2, 1, 2);
    }
    {
        auto [w, g] = panelGrid("panelCredit");
        m_credit = amountField(w, "fedtCredit");
        g->addWidget(labelFor(w, u("信用卡:"), m_credit), 0, 0);
        g->addWidget(m_credit, 0, 1);
        g->setColumnStretch(2, 1);
    }
    {
        auto [w, g] = panelGrid("panelVoucher");
        m_voucher = amountField(w, "fedtVoucher");
        g->addWidget(labelFor(w, u("代金券:"), m_voucher), 0, 0);
        g->addWidget(m_voucher, 0, 1);
        g->setColumnStretch(2, 1);
    }
    {
        auto [w, g] = panelGrid("panelCombined");
        m_mCard = amountField(w, "fedtMCard");
        m_mCash = amountField(w, "fedtMCash");
        m_mCredit = amountField(w, "fedtMCredit");
        m_mVoucher = amountField(w, "fedtMVoucher");
        m_mGift = amountField(w, "fedtMGift");
        m_mGiftLabel = labelFor(w, u("赠送账户:"), m_mGift);
        g->addWidget(labelFor(w, u("主帐户:"), m_mCard), 0, 0);
        g->addWidget(m_mCard, 0, 1);
        g->addWidget(labelFor(w, u("现金:"), m_mCash), 0, 2);
        g->addWidget(m_mCash, 0, 3);
        g->addWidget(labelFor(w, u("信用卡:"), m_mCredit), 1, 0);
        g->addWidget(m_mCredit, 1, 1);
        g->addWidget(labelFor(w, u("代金券:"), m_mVoucher), 1, 2);
        g->addWidget(m_mVoucher, 1, 3);
        g->addWidget(m_mGiftLabel, 2, 0);
        g->addWidget(m_mGift, 2, 1);
    }
    {
        auto [w, g] = panelGrid("panelNone");
        g->addWidget(new QLabel(w), 0, 0);
    }
    pg->addWidget(m_panels, 2, 0, 1, 4);
    m_saleRemark = field(pay, "fedtSaleRemark", true);
    pg->addWidget(labelFor(pay, u("消费备注:"), m_saleRemark), 3, 0);
    pg->addWidget(m_saleRemark, 3, 1, 1, 3);
    m_ok = new QPushButton(u("确定(F5)"), pay);
    m_ok->setObjectName(u("fbtnOk"));
    m_ok->setAutoDefault(false);
    m_ok->setMinimumHeight(36);
    pg->addWidget(m_ok, 4, 2, 1, 2);
    bottom->addWidget(pay, 3);

    auto *smsBox = new QGroupBox(this);
    auto *sg = new QGridLayout(smsBox);
    m_sendSms = new QCheckBox(u("发送短信"), smsBox);
    m_sendSms->setObjectName(u("chkSms"));
    m_smsLength = new QLabel(smsBox);
    m_smsLength->setObjectName(u("lblSmsLength"));
    m_smsText = new QPlainTextEdit(smsBox);
    m_smsText->setObjectName(u("memoSms"));
    m_status = new QLabel(smsBox);
    m_status->setObjectName(u("lblStatus"));
    sg->addWidget(m_sendSms, 0, 0);
    sg->addWidget(m_smsLength, 0, 1);
    sg->addWidget(m_smsText, 1, 0, 1, 2);
    sg->addWidget(m_status, 2, 0, 1, 2);
    bottom->addWidget(smsBox, 2);
    root->addLayout(bottom);

    auto *help = new QLabel(u("F1编号框，F2增加，F3结账方式，F4付款金额，F5结账，F6应收金额,F9删除"), this);
    help->setObjectName(u("lblKeys"));
    root->addWidget(help);

    // Enter in the code goes to the quantity, which adds the goods.
    auto *goodsChain = new EnterChain(this);
    goodsChain->setFields({m_code, m_quantity});
    // Adding with fromQuantity true also clears the code and returns focus there for the next
    // item.
    goodsChain->setHandler(m_quantity, [this] {
        addCurrentGoods(true);
        return false;
    });
    // Enter in the totals goes to the payment mode's first amount; the
    // amounts of the shown panel lead to the sale remark, which settles.
    auto *payChain = new EnterChain(this);
    payChain->setFields({m_due, m_pay, m_cardAmount, m_giftAmount, m_cash, m_credit, m_voucher, m_mCard, m_mCash,
                         m_mCredit, m_mVoucher, m_mGift, m_saleRemark});
    for (QWidget *w : {m_due, m_pay})
        payChain->setHandler(w, [this] {
            focusAmountField();
            return false;
        });
    payChain->setOnLast([this] { settle(); });
    // Enter in the card remark stores it.
    auto *remarkChain = new EnterChain(this);
    remarkChain->setFields({m_cardRemark});
    remarkChain->setOnLast([this] { storeCardRemark(); });

    // activated fires only on an operator's choice, not on setCurrentIndex. applyCard and
    // choosePaymentMode can therefore set these boxes without looping back here.
    connect(m_kind, &QComboBox::activated, this,
            [this](int index) { chooseKind(index == 0 ? SaleKind::Card : SaleKind::WalkIn); });
    connect(m_modeBox, &QComboBox::activated, this,
            [this](int index) { choosePaymentMode(static_cast<PaymentMode>(index)); });
    connect(m_code, &QLineEdit::textEdited, this, [this] { searchGoods(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addCurrentGoods(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteCurrentLine(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { settle(); });
    connect(m_goods, &QTableView::doubleClicked, this, [this] { addCurrentGoods(); });
    // textChanged rather than textEdited, so the change label also follows amounts that setPayment
    // writes.
    connect(m_cash, &QLineEdit::textChanged, this, [this] { updateChange(); });
    connect(m_due, &QLineEdit::textEdited, this, [this] { dueTyped(); });
    connect(m_pay, &QLineEdit::textEdited, this, [this] { payTyped(); });
    connect(m_cardAmount, &QLineEdit::textEdited, this, [this] { recomposeSms(); });
    connect(m_smsText, &QPlainTextEdit::textChanged, this, [this] {
        // The length is counted in GBK bytes of the trimmed text.
        m_smsLength->setText(u("短信长度:") + QString::number(gbk::byteLength(m_smsText->toPlainText().trimmed())));
    });
    resize(1000, 720);
}

void Tfrmxf_KXF::installKeys()
{
    auto key = [this](Qt::Key k, std::function<void()> fn) {
        auto *s = new QShortcut(QKeySequence(k), this);
        // Window-wide context, so the F keys work whichever child has focus.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    key(Qt::Key_F1, [this] { m_code->setFocus(); });
    key(Qt::Key_F2, [this] { addCurrentGoods(); });
    key(Qt::Key_F3, [this] { m_modeBox->setFocus(); });
    key(Qt::Key_F4, [this] { focusAmountField(); });
    key(Qt::Key_F5, [this] { settle(); });
    key(Qt::Key_F6, [this] { m_due->setFocus(); });
    key(Qt::Key_F7, [this] { m_pay->setFocus(); });
    key(Qt::Key_F9, [this] {
        // F9 deletes only when a line exists, which avoids the delete path on an empty sale.
        if (m_linesModel->rowCount() > 0)
            deleteCurrentLine();
    });
}

void Tfrmxf_KXF::openSale()
{
    try {
        m_settings = loadSettings(m_ctx.db());
        m_sale = checkout::openSale(m_ctx);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        // m_sale stays 0 on failure; run() then skips showing the window and done() has nothing to
        // drop.
        m_sale = 0;
        return;
    }
    searchGoods();
    reloadLines();
    updateTotalsEditable();
}

void Tfrmxf_KXF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The gift fields follow the settings at the first show only.
    const bool giftShown = m_settings.giftShown;
    m_giftLabel->setVisible(giftShown);
    m_giftAmount->setVisible(giftShown);
    m_mGiftLabel->setVisible(giftShown);
    m_mGift->setVisible(giftShown);
    m_sendSms->setChecked(m_settings.smsTicked);
    // The card prompt is posted with a zero timer, so the verifier's dialog opens after this
    // window is on screen.
    QTimer::singleShot(0, this, [this] {
        m_kind->setCurrentIndex(0);
        selectCard();
        m_code->setFocus();
    });
}

void Tfrmxf_KXF::chooseKind(SaleKind kind)
{
    if (m_settled)
        return;
    if (kind == SaleKind::WalkIn)
        switchToWalkIn(false);
    else
        selectCard();
}

void Tfrmxf_KXF::selectCard()
{
    // Repeats until a card loads. An invalid id shows a message and asks again, while no id
    // (cancelled, or no verifier) or a database error falls back to walk-in.
    for (;;) {
        const std::optional<QString> id = m_verifier ? m_verifier(this) : std::nullopt;
        if (!id) {
            switchToWalkIn(true);
            return;
        }
        std::optional<SaleCard> card;
        try {
            card = loadCard(m_ctx, *id);
        } catch (const DbError &e) {
            m_prompter->error(e.text());
            switchToWalkIn(true);
            return;
        }
        if (!card) {
            m_prompter->info(invalidCardText());
            continue;
        }
        applyCard(*card, false);
        return;
    }
}

void Tfrmxf_KXF::applyCard(const SaleCard &card, bool fromFailedCard)
{
    // Repricing is needed only when the card type or default discount differs from the previous
    // card.
    const bool changed = card.cardType != m_card.cardType || card.defaultDiscount != m_card.defaultDiscount;
    m_card = card;
    m_kind->setCurrentIndex(card.isCard() ? 0 : 1);
    showCard();
    // A failed card lookup leaves no card id, expiry or birthday on screen.
    if (!card.isCard() && fromFailedCard) {
        m_cardId->clear();
        m_expiry->clear();
        m_birthday->clear();
    }
    // Lines already on the sale follow the new card's prices.
    if (changed && !m_linesModel->lines().isEmpty()) {
        try {
            repriceLines(m_ctx.db(), m_sale, m_card.cardType, m_card.defaultDiscount);
        } catch (const DbError &e) {
            m_prompter->error(e.text());
        }
        reloadLines();
    }
    searchGoods();
    // The mode is reset before setPayment, because setPayment writes only the current mode's
    // fields. A member card starts in Card and a walk-in in Cash, with the whole of 实收 in that
    // field.
    m_mode = card.isCard() ? PaymentMode::Card : PaymentMode::Cash;
    m_modeBox->setCurrentIndex(static_cast<int>(m_mode));
    Payment p;
    if (card.isCard())
        p.card = amount(m_pay);
    else
        p.cash = amount(m_pay);
    setPayment(p);
    showPanelFor(m_mode);
    // A direct amount typed before is proposed again for this card.
    if (m_linesModel->rowCount() == 0 && amount(m_due) > 0)
        dueTyped();
    else
        refreshTotals();
}

void Tfrmxf_KXF::switchToWalkIn(bool fromFailedCard)
{
    applyCard(walkIn(), fromFailedCard);
}

void Tfrmxf_KXF::showCard()
{
    const SaleCard &c = m_card;
    m_cardId->setText(c.cardId);
    setAmount(m_balance, c.balance);
    m_name->setText(c.name);
    m_typeName->setText(c.typeName);
    m_discount->setText(fmt::general(c.defaultDiscount));
    m_points->setText(c.isCard() ? QString::number(c.points) : QString());
    m_memberKey->setText(c.customerId);
    m_mobile->setText(c.mobile);
    m_gift->setText(fmt::general(c.gift));
    m_cardRemark->setPlainText(c.remark);
    m_cardRemark->setReadOnly(!c.isCard());
    m_birthday->setText(c.birthday);
    setRed(m_birthday, c.birthdaySoon);
    m_expiry->setText(c.expiry);
    setRed(m_expiry, c.expired);
    QPixmap photo;
    // A missing or unloadable photo leaves the label empty.
    if (!c.photoPath.isEmpty() && QFile::exists(c.photoPath))
        photo.load(c.photoPath);
    if (photo.isNull())
        m_photo->clear();
    else
        m_photo->setPixmap(photo.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Tfrmxf_KXF::searchGoods()
{
    // Re-runs the goods query for the code text on each edit.
    try {
        const GoodsQuery g = goodsQuery(m_ctx.db(), m_code->text());
        m_goodsModel->setQuery(m_ctx.db(), g.sql, g.binds);
        m_goodsModel->select();
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    // The first row is preselected so that F2 or Enter adds it.
    if (m_goodsModel->rowCount() > 0)
        m_goods->selectRow(0);
}

int Tfrmxf_KXF::currentGoodsId() const
{
    // 0 stands for no goods; with no current index, row 0 is taken.
    if (!m_goodsModel->hasRows())
        return 0;
    const QModelIndex i = m_goods->currentIndex();
    return m_goodsModel->value(i.isValid() ? i.row() : 0, u("id")).toInt();
}

void Tfrmxf_KXF::reloadLines()
{
    try {
        m_linesModel->setLines(lines(m_ctx.db(), m_sale));
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
}

void Tfrmxf_KXF::addCurrentGoods(bool fromQuantity)
{
    if (m_settling || m_settled)
        return;
    AddLineInput in;
    in.sale = m_sale;
    in.goodsId = currentGoodsId();
    // An unparsable quantity parses as 0.
    in.quantity = QLocale::c().toDouble(m_quantity->text().trimmed());
    in.cardType = m_card.cardType;
    in.defaultDiscount = m_card.defaultDiscount;
    const Outcome o = addLine(m_ctx, *m_prompter, in);
    if (!o) {
        focusField(o.focus);
        return;
    }
    // The goods row is remembered before the reload and reselected if it still exists, because
    // searchGoods moves the selection to row 0.
    const int row = m_goods->currentIndex().row();
    reloadLines();
    searchGoods();
    if (row >= 0 && row < m_goodsModel->rowCount())
        m_goods->selectRow(row);
    refreshTotals();
    updateTotalsEditable();
    m_quantity->setText(u("1"));
    m_code->selectAll();
    m_quantity->setFocus();
    m_quantity->selectAll();
    // Entry by Enter in the quantity resets the code search and focus for the next item; a button
    // or F2 leaves the code selected.
    if (fromQuantity) {
        m_code->clear();
        searchGoods();
        m_code->setFocus();
    }
}

void Tfrmxf_KXF::deleteCurrentLine()
{
    if (m_settling || m_settled || m_linesModel->rowCount() == 0)
        return;
    const QModelIndex i = m_lines->currentIndex();
    // Takes the line under the cursor, or row 0 when no cell is current.
    const int row = i.isValid() ? i.row() : 0;
    const Outcome o = deleteLine(m_ctx, *m_prompter, {m_sale, m_linesModel->lines().at(row).id, m_card.cardId});
    if (!o)
        return;
    reloadLines();
    refreshTotals();
    // Passing true after the last line is gone makes 实收 typeable.
    updateTotalsEditable(m_linesModel->rowCount() == 0);
    searchGoods();
}

bool Tfrmxf_KXF::editLine(qint64 lineId, LineColumn column, const QVariant &value)
{
    if (m_settling || m_settled)
        return false;
    const Outcome o = checkout::editLine(m_ctx, *m_prompter, {m_sale, lineId, column, value});
    // The grid is reloaded once the editor has closed.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex at = m_lines->currentIndex();
        reloadLines();
        refreshTotals();
        updateTotalsEditable();
        if (at.isValid())
            m_lines->setCurrentIndex(m_linesModel->index(at.row(), at.column()));
    });
    // The outcome goes back to the model at once, so a refused value is not kept in the cell.
    return o.ok;
}

void Tfrmxf_KXF::refreshTotals()
{
    Totals t;
    try {
        // 应收 and 实收 come from the database. 实收 is then spread again over the current mode's
        // amounts with followPay, so any panel amount typed earlier is recomputed.
        t = totals(m_ctx.db(), m_sale, m_settings);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return;
    }
    setAmount(m_due, t.due);
    setAmount(m_pay, t.pay);
    setPayment(followPay(m_mode, payment(), amount(m_pay)));
    recomposeSms();
}

void Tfrmxf_KXF::updateTotalsEditable(bool deletedLast)
{
    // 应收 is typeable only while the sale has no lines and is unsettled. 实收 opens only through
    // deletedLast and closes again once a line exists. For example, adding one line and deleting
    // it makes 实收 typeable, and adding another locks it. After settling, a typeable 实收 is locked
    // too.
    const bool noLines = m_linesModel->rowCount() == 0;
    const bool editable = noLines && !m_settled;
    m_due->setReadOnly(!editable);
    if (!noLines)
        m_pay->setReadOnly(true);
    else if (deletedLast)
        m_pay->setReadOnly(false);
    else if (m_sale && !m_pay->isReadOnly() && !editable)
        m_pay->setReadOnly(true);
    m_due->setFocusPolicy(m_due->isReadOnly() ? Qt::ClickFocus : Qt::StrongFocus);
    m_pay->setFocusPolicy(m_pay->isReadOnly() ? Qt::ClickFocus : Qt::StrongFocus);
}

void Tfrmxf_KXF::dueTyped()
{
    // Applies only to a direct sale without lines, and a negative 应收 is ignored.
    if (m_linesModel->rowCount() > 0)
        return;
    const double due = amount(m_due);
    if (due < 0)
        return;
    // proposeDirect derives 实收 from the typed 应收, the card's default discount and its balance. In
    // Card and Combined modes its card and cash split replaces the amounts from followPay.
    const DirectProposal d = proposeDirect(due, m_card.defaultDiscount, m_card.balance);
    setAmount(m_pay, d.pay);
    Payment p = followPay(m_mode, payment(), d.pay);
    if (m_mode == PaymentMode::Card) {
        p.card = d.card;
        p.cash = d.cash;
    } else if (m_mode == PaymentMode::Combined) {
        p.card = d.card;
        p.cash = d.cash;
    }
    setPayment(p);
    recomposeSms();
}

void Tfrmxf_KXF::payTyped()
{
    setPayment(followPay(m_mode, payment(), amount(m_pay)));
    recomposeSms();
}

void Tfrmxf_KXF::showPanelFor(PaymentMode mode)
{
    const Panel panel = mode == PaymentMode::Card         ? CardPanel
                        : mode == PaymentMode::Cash       ? CashPanel
                        : mode == PaymentMode::CreditCard ? CreditPanel
                        : mode == PaymentMode::Voucher    ? VoucherPanel
                        : mode == PaymentMode::Combined   ? CombinedPanel
                                                          : NoPanel;
    m_panels->setCurrentIndex(panel);
    // The change label is shown only in Cash mode.
    m_change->setVisible(mode == PaymentMode::Cash);
}

void Tfrmxf_KXF::setPayment(const Payment &p)
{
    // Only the current mode's panel holds values; the others are zero.
    const bool card = m_mode == PaymentMode::Card;
    const bool combined = m_mode == PaymentMode::Combined;
    // Every field is rewritten, so switching mode also zeroes the panel left behind.
    setAmount(m_cardAmount, card ? p.card : 0);
    setAmount(m_giftAmount, card ? p.gift : 0);
    setAmount(m_cash, m_mode == PaymentMode::Cash ? p.cash : 0);
    setAmount(m_credit, m_mode == PaymentMode::CreditCard ? p.credit : 0);
    setAmount(m_voucher, m_mode == PaymentMode::Voucher ? p.voucher : 0);
    setAmount(m_mCard, combined ? p.card : 0);
    setAmount(m_mCash, combined ? p.cash : 0);
    setAmount(m_mCredit, combined ? p.credit : 0);
    setAmount(m_mVoucher, combined ? p.voucher : 0);
    setAmount(m_mGift, combined ? p.gift : 0);
    updateChange();
}

Payment Tfrmxf_KXF::payment() const
{
    Payment p;
    switch (m_mode) {
    case PaymentMode::Card:
        p.card = amount(m_cardAmount);
        // Gift amounts count only when the settings show the gift fields. Waived leaves every
        // amount 0.
        p.gift = m_settings.giftShown ? amount(m_giftAmount) : 0;
        break;
    case PaymentMode::Cash:
        p.cash = amount(m_cash);
        break;
    case PaymentMode::CreditCard:
        p.credit = amount(m_credit);
        break;
    case PaymentMode::Voucher:
        p.voucher = amount(m_voucher);
        break;
    case PaymentMode::Combined:
        p.card = amount(m_mCard);
        p.cash = amount(m_mCash);
        p.credit = amount(m_mCredit);
        p.voucher = amount(m_mVoucher);
        p.gift = m_settings.giftShown ? amount(m_mGift) : 0;
        break;
    case PaymentMode::Waived:
        break;
    }
    return p;
}

void Tfrmxf_KXF::updateChange()
{
    // Change is cash minus 实收; for example, cash 100.00 against 实收 86.50 shows 13.50. A short
    // payment shows a negative amount.
    m_change->setText(u("找零:") + fmt::fixed2(amount(m_cash) - amount(m_pay)));
}

void Tfrmxf_KXF::recomposeSms()
{
    // Only Card mode passes its main-account amount to the SMS text; every other mode passes 0.
    const double cardField = m_mode == PaymentMode::Card ? amount(m_cardAmount) : 0;
    m_smsText->setPlainText(composeSms(m_settings, m_card, m_due->text(), m_pay->text(), cardField));
}

void Tfrmxf_KXF::choosePaymentMode(PaymentMode mode)
{
    if (m_settled)
        return;
    // changePaymentMode can end in a mode other than the one requested. The combo is set back to
    // c.mode, the mode actually in force.
    const ModeChange c = changePaymentMode(*m_prompter, mode, m_card, amount(m_pay), amount(m_cardAmount));
    m_mode = c.mode;
    m_modeBox->setCurrentIndex(static_cast<int>(m_mode));
    setPayment(c.payment);
    showPanelFor(m_mode);
    recomposeSms();
    focusField(c.focus);
}

void Tfrmxf_KXF::focusAmountField()
{
    switch (m_mode) {
    case PaymentMode::Card:
        m_cardAmount->setFocus();
        break;
    case PaymentMode::Cash:
        m_cash->setFocus();
        break;
    case PaymentMode::CreditCard:
        m_credit->setFocus();
        break;
    case PaymentMode::Voucher:
        m_voucher->setFocus();
        break;
    case PaymentMode::Combined:
        (m_card.isCard() ? m_mCard : m_mCash)->setFocus();
        break;
    case PaymentMode::Waived:
        m_saleRemark->setFocus();
        break;
    }
}

void Tfrmxf_KXF::focusField(const QString &f)
{
    QWidget *w = nullptr;
    const bool combined = m_mode == PaymentMode::Combined;
    // Maps the field names an Outcome hands back to widgets. The payment names point into the
    // combined panel while that mode is active. An unknown or empty name leaves focus alone.
    if (f == fieldQuantity())
        w = m_quantity;
    else if (f == fieldCode())
        w = m_code;
    else if (f == fieldCardRemark())
        w = m_cardRemark;
    else if (f == fieldGrid())
        w = m_lines;
    else if (f == fieldCard())
        w = combined ? m_mCard : m_cardAmount;
    else if (f == fieldGift())
        w = combined ? m_mGift : m_giftAmount;
    else if (f == fieldCash())
        w = combined ? m_mCash : m_cash;
    else if (f == fieldCredit())
        w = combined ? m_mCredit : m_credit;
    else if (f == fieldVoucher())
        w = combined ? m_mVoucher : m_voucher;
    else if (f == fieldSaleRemark())
        w = m_saleRemark;
    else if (f == fieldSms())
        w = m_smsText;
    if (!w)
        return;
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
}

void Tfrmxf_KXF::storeCardRemark()
{
    // The remark is stored only for a member card on an unsettled sale.
    if (m_settled || !m_card.isCard())
        return;
    const Outcome o = checkout::storeCardRemark(m_ctx, *m_prompter, m_card.cardId, m_cardRemark->toPlainText());
    // On success the cached remark follows the text. A refusal naming no field while no card id is
    // set clears the shown card id; any other refusal moves focus to the named field.
    if (o)
        m_card.remark = m_cardRemark->toPlainText();
    else if (o.focus.isEmpty() && m_card.cardId.isEmpty())
        m_cardId->clear();
    else
        focusField(o.focus);
}

void Tfrmxf_KXF::settle()
{
    if (m_settling || m_settled)
        return;
    // A half-typed grid cell is committed before anything is read, so the totals include it.
    m_lines->commitCurrentEdit();
    // Set before settleSale runs, so F5, Enter and closing are ignored until it returns.
    m_settling = true;
    SettleInput in;
    in.sale = m_sale;
    in.card = m_card;
    in.settings = m_settings;
    in.mode = m_mode;
    in.payment = payment();
    in.due = amount(m_due);
    in.saleRemark = m_saleRemark->text();
    in.cardRemark = m_card.isCard() ? m_cardRemark->toPlainText() : QString();
    in.sendSms = m_sendSms->isChecked();
    in.smsText = m_smsText->toPlainText();
    const Outcome o = settleSale(m_ctx, *m_prompter, in);
    if (!o) {
        m_settling = false;
        focusField(o.focus);
        return;
    }
    // Recorded: from here on nothing of the sale can change or be dropped.
    m_settled = true;
    m_linesModel->setLocked(true);
    reloadLines();
    // settleSale fills dueRecorded and pay; the window then shows the amounts as recorded.
    setAmount(m_due, in.dueRecorded);
    setAmount(m_pay, in.pay);
    setPayment(in.payment);
    printSaleReceipt(m_ctx, *m_prompter, in);
    // The SMS goes only for a member card with an 11-character mobile number, when a sender is
    // set.
    if (in.sendSms && m_card.isCard() && m_mobile->text().size() == 11 && m_sms) {
        m_status->setText(u("正在发送短信，请稍等.."));
        m_sms(m_mobile->text(), in.smsText);
        m_status->clear();
    }
    // Cleared before the final message and accept(), because done() refuses to close while
    // m_settling is true.
    m_settling = false;
    m_prompter->info(u("消费完成。"));
    accept();
}

void Tfrmxf_KXF::done(int result)
{
    // Every close path, including Esc and accept, comes through here.
    if (m_settling)
        return; // the receipt or the message of a recorded sale is under way
    // An unsettled open sale is dropped together with its card id. m_sale is cleared even when the
    // drop fails, so it is not tried twice.
    if (!m_settled && m_sale != 0) {
        try {
            dropSale(m_ctx, m_sale, m_card.cardId);
        } catch (const DbError &e) {
            m_prompter->error(e.text());
        }
        m_sale = 0;
    }
    // A settled sale always closes as Accepted, whatever result was asked for.
    QDialog::done(m_settled ? QDialog::Accepted : result);
}

} // namespace hy
