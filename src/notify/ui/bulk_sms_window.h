#pragma once

#include "notify/bulk_sms.h"
#include "widgets/list_window_base.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace hy {

class GridFooter;
class SmsReplyView;

// "短信群发": members chosen from the candidate list (left) into the
// recipient list (right) get one text through the web gateway. The
// candidates are the base's grid, so "打印" prints them.
class TfrmVip_setsms : public TfrmkyBase {
    Q_OBJECT
public:
    explicit TfrmVip_setsms(AppContext &ctx, QWidget *parent = nullptr);

    QueryTableModel *recipients() const { return m_recipients; }
    QTableView *recipientGrid() const { return m_recipientGrid; }
    QPlainTextEdit *messageBox() const { return m_message; }
    QLabel *lengthLabel() const { return m_length; }
    SmsReplyView *replyView() const { return m_reply; }

    // The buttons by caption: ">", ">>>", "<", "<<<", "查询", "发送短信".
    QPushButton *button(const QString &caption) const;

    void search();
    void addCurrent();
    void addAllMatching();
    void removeCurrent();
    void removeAll();
    void send();

protected:
    void openList() override;
    void onExport() override {}

private:
    bulksms::Filter filter() const;
    void reloadRecipients();
    void updateLength();

    QLineEdit *m_card = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_mobile = nullptr;
    QComboBox *m_type = nullptr;
    QueryTableModel *m_recipients = nullptr;
    QTableView *m_recipientGrid = nullptr;
    GridFooter *m_recipientFooter = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_length = nullptr;
    QLabel *m_sending = nullptr;
    SmsReplyView *m_reply = nullptr;
    QList<QPushButton *> m_buttons;
    bool m_busy = false;
};

// The main window's "短信功能" (after its refill of the candidates).
void openBulkSms(AppContext &ctx, QWidget *parent);

} // namespace hy
