/*
 * Builds the bulk SMS dialog on top of TfrmkyBase. The base's grid lists candidate cards, and a
 * second QueryTableModel lists the stored recipients. The move buttons and double-clicks add or
 * remove recipients through the bulksms functions. Each move first writes to the database, then
 * reselects the recipients and reruns the candidate search, so both lists reflect the stored set.
 * openList clears the recipients and refills the card types on every opening. Sending passes the
 * typed text to sendBulkSms and shows the gateway reply, with m_busy blocking a second send.
 */
#include "bulk_sms_window.h"

#include "sms_reply_view.h"

#include "core/db_error.h"
#include "core/text_format.h"
#include "widgets/grid_footer.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

namespace {

// The caption the length label shows until the first edit; after that, updateLength replaces it
// with a bare number.
QString lengthCaption()
{
    return QStringLiteral("短信长度");
}

} // namespace

TfrmVip_setsms::TfrmVip_setsms(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent)
{
    setObjectName(QStringLiteral("TfrmVip_setsms"));
    setWindowTitle(QStringLiteral("短信群发"));
    resize(1120, 700);

    // Toolbar: of the list buttons only "返回(F8)" acts here.
    actAdd()->setVisible(false);
    actModify()->setText(QStringLiteral("修改(F5)"));
    actDelete()->setText(QStringLiteral("删除(F6)"));
    actExport()->setText(QStringLiteral("导出(F7)"));
    actReturn()->setText(QStringLiteral("返回(F8)"));
    actModify()->setShortcut(Qt::Key_F5);
    actDelete()->setShortcut(Qt::Key_F6);
    actExport()->setShortcut(Qt::Key_F7);
    actReturn()->setShortcut(Qt::Key_F8);
    addAction(actExport()); // hidden, but its key still reaches it

    model()->setColumns(bulksms::candidateColumns());
    m_recipients = new QueryTableModel(this);
    m_recipients->setColumns(bulksms::recipientColumns());

    // Search row.
    auto *searchRow = new QHBoxLayout;
    // Each search box gets a buddy label and a stretch share in the row, and it reruns search on
    // Enter.
    const auto addBox = [&](const QString &caption, const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(caption, this);
        label->setBuddy(edit);
        searchRow->addWidget(label);
        searchRow->addWidget(edit, 1);
        connect(edit, &QLineEdit::returnPressed, this, &TfrmVip_setsms::search);
        return edit;
    };
    m_card = addBox(QStringLiteral("会员卡号"), "fedtCardId");
    m_name = addBox(QStringLiteral("会员姓名"), "fedtName");
    m_mobile = addBox(QStringLiteral("手机号码"), "fedtMobile");
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbbType"));
    m_type->setMinimumContentsLength(8);
    auto *typeLabel = new QLabel(QStringLiteral("卡类型"), this);
    typeLabel->setBuddy(m_type);
    searchRow->addWidget(typeLabel);
    searchRow->addWidget(m_type, 1);
    // Every button made here is recorded in m_buttons so that button() can find it by caption.
    // autoDefault is off, so a focused button does not become the default one.
    const auto makeButton = [this](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        m_buttons << b;
        return b;
    };
    QPushButton *find = makeButton(QStringLiteral("查询"));
    searchRow->addWidget(find);
    connect(find, &QPushButton::clicked, this, &TfrmVip_setsms::search);

    // Candidates | move buttons | recipients.
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (const QString &caption :
         {QStringLiteral(">"), QStringLiteral(">>>"), QStringLiteral("<"), QStringLiteral("<<<")}) {
        QPushButton *b = makeButton(caption);
        b->setFixedWidth(48);
        moves->addWidget(b);
    }
    moves->addStretch();
    // Caption lookup returns the first match, so these four captions must stay distinct from each
    // other and from 查询 and 发送短信.
    connect(button(QStringLiteral(">")), &QPushButton::clicked, this, &TfrmVip_setsms::addCurrent);
    connect(button(QStringLiteral(">>>")), &QPushButton::clicked, this, &TfrmVip_setsms::addAllMatching);
    connect(button(QStringLiteral("<")), &QPushButton::clicked, this, &TfrmVip_setsms::removeCurrent);
    connect(button(QStringLiteral("<<<")), &QPushButton::clicked, this, &TfrmVip_setsms::removeAll);

    m_recipientGrid = new QTableView(this);
    m_recipientGrid->setObjectName(QStringLiteral("recipientGrid"));
    m_recipientGrid->setModel(m_recipients);
    m_recipientGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_recipientGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recipientGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recipientGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Recipient rows take the candidate grid's fixed row height, so the two lists line up.
    m_recipientGrid->verticalHeader()->setDefaultSectionSize(grid()->verticalHeader()->defaultSectionSize());
    m_recipientGrid->verticalHeader()->hide();
    m_recipientGrid->horizontalHeader()->setStretchLastSection(true);
    m_recipientFooter = new GridFooter(m_recipientGrid, m_recipients, this);
    auto *recipientBox = new QVBoxLayout;
    recipientBox->setSpacing(0);
    recipientBox->addWidget(m_recipientGrid, 1);
    recipientBox->addWidget(m_recipientFooter);

    connect(grid(), &QTableView::doubleClicked, this, &TfrmVip_setsms::addCurrent);
    connect(m_recipientGrid, &QTableView::doubleClicked, this, &TfrmVip_setsms::removeCurrent);
    // Picking a card type reruns the search at once, just as Enter and 查询 do.
    connect(m_type, &QComboBox::activated, this, &TfrmVip_setsms::search);

    // The base's grid (with its footer) moves into the middle row.
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    // Relies on the base layout being a QVBoxLayout whose first item is the grid widget with its
    // footer. That widget is taken out and re-added on the left of the middle row, with stretch 3
    // against 2 for the recipients.
    QWidget *gridBox = root->itemAt(0)->widget();
    root->removeWidget(gridBox);
    auto *lists = new QHBoxLayout;
    lists->addWidget(gridBox, 3);
    lists->addLayout(moves);
    lists->addLayout(recipientBox, 2);
    // The search row goes above, and the lists row at index 1 takes all the vertical stretch.
    root->insertLayout(0, searchRow);
    root->insertLayout(1, lists, 1);

    // Bottom: the text, its length, the send button, the reply.
    m_message = new QPlainTextEdit(bottomPanel());
    m_message->setObjectName(QStringLiteral("fedtMessage"));
    m_message->setFixedHeight(90);
    auto *messageLabel = new QLabel(QStringLiteral("短信内容"), bottomPanel());
    messageLabel->setBuddy(m_message);
    m_length = new QLabel(lengthCaption(), bottomPanel());
    m_length->setObjectName(QStringLiteral("lblLength"));
    QPushButton *sendButton = makeButton(QStringLiteral("发送短信"));
    sendButton->setParent(bottomPanel());
    connect(sendButton, &QPushButton::clicked, this, &TfrmVip_setsms::send);
    m_sending = new QLabel(QStringLiteral("正在发送短信....."), bottomPanel());
    m_sending->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_sending->hide();
    // The length label follows every edit of the text.
    connect(m_message, &QPlainTextEdit::textChanged, this, &TfrmVip_setsms::updateLength);

    auto *status = new QGroupBox(QStringLiteral("短信状态"), bottomPanel());
    m_reply = new SmsReplyView(status);
    m_reply->setObjectName(QStringLiteral("replyView"));
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->addWidget(new QLabel(QStringLiteral("0表示发送成功"), status));
    statusLayout->addWidget(m_reply);

    auto *messageColumn = new QGridLayout;
    messageColumn->addWidget(messageLabel, 0, 0);
    messageColumn->addWidget(m_length, 0, 1, Qt::AlignRight);
    messageColumn->addWidget(m_message, 1, 0, 1, 2);
    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(m_sending);
    sendRow->addStretch();
    sendRow->addWidget(sendButton);
    messageColumn->addLayout(sendRow, 2, 0, 1, 2);
    auto *bottom = new QHBoxLayout(bottomPanel());
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addLayout(messageColumn, 3);
    bottom->addWidget(status, 2);
    status->setFixedHeight(150);
}

QPushButton *TfrmVip_setsms::button(const QString &caption) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TfrmVip_setsms::openList()
{
    try {
        const QSqlDatabase db = context().db();
        // Each opening starts from an empty recipient table and freshly read card types. After a
        // database error, the model queries below still run against whatever is stored.
        bulksms::clearRecipients(db);
        m_type->clear();
        m_type->addItems(bulksms::cardTypeChoices(db));
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    // The opening query passes an empty filter and false, while search() passes the current boxes
    // and true.
    model()->setQuery(context().db(), bulksms::candidateQuery({}, false));
    m_recipients->setQuery(context().db(), bulksms::recipientQuery());
    reload();
    reloadRecipients();
}

bulksms::Filter TfrmVip_setsms::filter() const
{
    return {m_card->text(), m_name->text(), m_mobile->text(), m_type->currentText()};
}

void TfrmVip_setsms::reloadRecipients()
{
    try {
        m_recipients->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
}

void TfrmVip_setsms::search()
{
    model()->setQuery(context().db(), bulksms::candidateQuery(filter(), true));
    reload();
}

void TfrmVip_setsms::addCurrent()
{
    // A negative current row means no candidate is selected, so nothing is added.
    const int row = currentRow();
    if (row < 0)
        return;
    try {
        bulksms::addRecipient(context().db(), model()->value(row, QStringLiteral("CardID")).toString());
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    // Both lists reload even after an error, so the view matches whatever reached the database.
    reloadRecipients();
    search();
}

void TfrmVip_setsms::addAllMatching()
{
    try {
        bulksms::addMatchingRecipients(context().db(), filter());
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    reloadRecipients();
    search();
}

void TfrmVip_setsms::removeCurrent()
{
    const int row = m_recipientGrid->currentIndex().row();
    // The upper bound keeps value() to rows that exist in the recipient model as it stands now.
    if (row < 0 || row >= m_recipients->rowCount())
        return;
    try {
        // The recipient model names its key column cardid in lower case, whereas the candidate
        // model uses CardID.
        bulksms::removeRecipient(context().db(), m_recipients->value(row, QStringLiteral("cardid")).toString());
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    reloadRecipients();
    search();
}

void TfrmVip_setsms::removeAll()
{
    try {
        bulksms::removeAllRecipients(context().db());
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    reloadRecipients();
    search();
}

void TfrmVip_setsms::updateLength()
{
    // For example, "您好abc" counts 2 + 2 + 3 = 7 bytes, since GBK takes two bytes per Chinese
    // character and one per ASCII letter.
    m_length->setText(QString::number(gbk::byteLength(m_message->toPlainText())));
}

void TfrmVip_setsms::send()
{
    // The request waits with the window responsive: a second click meanwhile does nothing.
    if (m_busy)
        return;
    m_busy = true;
    // The button stays disabled and the sending notice stays shown until the call returns or
    // throws DbError; both are then restored.
    QPushButton *sendButton = button(QStringLiteral("发送短信"));
    sendButton->setEnabled(false);
    m_sending->show();
    try {
        // Per the group caption, a 0 in the reply this view shows means the text was sent.
        m_reply->showReply(sendBulkSms(context(), m_message->toPlainText()));
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    m_sending->hide();
    sendButton->setEnabled(true);
    m_busy = false;
}

void openBulkSms(AppContext &ctx, QWidget *parent)
{
    // The window lives on the stack, and exec() blocks until it closes, so the window is destroyed
    // when this returns.
    TfrmVip_setsms window(ctx, parent);
    window.exec();
}

} // namespace hy
