#pragma once

class QComboBox;
class QString;

namespace hy {

// Chooses the entry of a pick list equal to `text`. A text the list does not
// offer (a stored value the list no longer has) is kept as an entry of its
// own, so the window shows what is stored and saving does not lose it. An
// editable list with nothing chosen shows no text.
void choosePickEntry(QComboBox *box, const QString &text);

} // namespace hy
