#pragma once

#include "core/app_context.h"
#include "widgets/message_box_prompter.h"

#include <QDialog>

class QPlainTextEdit;

namespace hy {

// The shop's note pad "便签": one free text, stored after every change, so
// there is nothing to save and closing loses nothing.
class Tfrmvip_bq : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmvip_bq(AppContext &ctx, QWidget *parent = nullptr);
    QPlainTextEdit *memo() const { return m_memo; }

private:
    AppContext &m_ctx;
    MessageBoxPrompter m_prompter;
    QPlainTextEdit *m_memo;
    bool m_failed = false;
};

void openNotePad(AppContext &ctx, QWidget *parent);

} // namespace hy
