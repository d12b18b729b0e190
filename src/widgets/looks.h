#pragma once

#include <QColor>
#include <QString>

// The eight looks of "风格1" to "风格8": a palette for the whole program
// and the colours of the main window's own panels.
namespace hy::looks {

struct Look {
    QColor window;
    QColor base;
    QColor alternateBase;
    QColor text;
    QColor button;
    QColor buttonText;
    QColor highlight;
    QColor highlightedText;
    QColor topPanel; // tool button strip of the main window
    QColor client;   // client panel behind the title and the lookup group
    QColor title;    // the program's name on the client panel
    QColor alert;    // "red" texts (expired card, state, birthday)
    QColor emphasis; // "navy" texts
};

// Look `index` (0 to 7; anything else gives look 0).
const Look &look(int index);
int lookCount();

// Makes look `index` the program's palette at once.
void applyLook(int index);
// The look applied last (0 before any).
int currentLook();

} // namespace hy::looks
