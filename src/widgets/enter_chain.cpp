/*
 * Filters key presses on the chain's fields and turns a plain Enter into enterIn. The field's
 * handlers run first and may stop the move. The focus then goes to the next enabled, visible
 * field, or onLast runs past the end.
 */
#include "enter_chain.h"

#include <QKeyEvent>

namespace hy {

void EnterChain::setFields(const QList<QWidget *> &fields)
{
    // Old filters are removed first, skipping fields already destroyed, so a second setFields does
    // not leave fields filtered twice.
    for (const auto &f : std::as_const(m_fields))
        if (f)
            f->removeEventFilter(this);
    m_fields.clear();
    for (QWidget *f : fields) {
        m_fields.append(f);
        f->installEventFilter(this);
    }
}

void EnterChain::setHandler(QWidget *field, std::function<bool()> handler)
{
    m_handlers.append({field, std::move(handler)});
}

void EnterChain::enterIn(QWidget *field)
{
    // Every handler added for this field runs in order, and the first that returns false stops the
    // move; handlers are only appended.
    for (const auto &[w, handler] : std::as_const(m_handlers))
        if (w == field && handler && !handler())
            return;
    const int at = m_fields.indexOf(field);
    // A field outside the chain gets its handlers only.
    if (at < 0)
        return;
    for (int i = at + 1; i < m_fields.size(); ++i) {
        QWidget *next = m_fields.at(i);
        if (next && next->isEnabled() && next->isVisibleTo(next->window())) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (m_onLast)
        m_onLast();
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // KeypadModifier is masked out so keypad Enter counts; with Shift or Ctrl the key passes
        // through unfiltered.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            enterIn(qobject_cast<QWidget *>(watched));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hy
