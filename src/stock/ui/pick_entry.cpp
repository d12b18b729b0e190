/*
 * Selects a combo box entry by exact text, adding an unlisted non-empty text as a new entry first.
 */
#include "pick_entry.h"

#include <QComboBox>

namespace hy {

void choosePickEntry(QComboBox *box, const QString &text)
{
    int at = box->findText(text, Qt::MatchExactly);
    if (at < 0 && !text.isEmpty()) {
        box->addItem(text);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
    if (at < 0 && box->isEditable())
        box->setEditText(QString());
}

} // namespace hy
