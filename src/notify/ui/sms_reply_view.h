#pragma once

#include "notify/web_sms.h"

#include <QTextBrowser>

namespace hy {

// Where the gateway's reply page is shown. The page is displayed only: its
// links are not followed and nothing it names is fetched.
class SmsReplyView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SmsReplyView(QWidget *parent = nullptr) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }

    void showReply(const WebSmsReply &reply)
    {
        if (reply.answered() && Qt::mightBeRichText(reply.page))
            setHtml(reply.page);
        else
            setPlainText(reply.page);
    }

protected:
    // No resource of the page (images, style sheets) is loaded.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace hy
