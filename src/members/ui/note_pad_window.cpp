/*
 * Loads the shop's one free-text note into a borderless text box when the window is built, writes
 * the whole text back after each change, and reports load or save failures through a message box
 * prompter.
 */
#include "note_pad_window.h"

#include "core/db_error.h"
#include "members/prospects.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace hy {

Tfrmvip_bq::Tfrmvip_bq(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_prompter(this)
{
    setObjectName(QStringLiteral("Tfrmvip_bq"));
    setWindowTitle(QStringLiteral("便签"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    resize(564, 528);
    try {
        // Loaded before the textChanged connection below, so putting the stored text into the box
        // does not save it straight back.
        m_memo->setPlainText(notepad::load(ctx.db()));
    } catch (const DbError &e) {
        m_prompter.error(e.text());
    }
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        try {
            notepad::save(m_ctx.db(), m_memo->toPlainText());
            // A successful save ends the failure streak, so the next failure shows a box again.
            m_failed = false;
        } catch (const DbError &e) {
            // One box per failure streak, not one per keystroke.
            if (!m_failed)
                m_prompter.error(e.text());
            m_failed = true;
        }
    });
}

void openNotePad(AppContext &ctx, QWidget *parent)
{
    Tfrmvip_bq window(ctx, parent);
    window.exec();
}

} // namespace hy
