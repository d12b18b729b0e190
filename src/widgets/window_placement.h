#pragma once

class QShowEvent;
class QWidget;

namespace hy {

// Moves a top-level window into the middle of the screen it belongs to
// (the screen of its parent, else the primary screen).
void centreOnScreen(QWidget *window);

// What a small dialog does when it is shown (not when it comes back from
// being minimised): takes the size of its content, moves to the middle of the
// screen and puts the focus on `first`.
void placeOnShow(QWidget *window, const QShowEvent *event, QWidget *first);

} // namespace hy
