#pragma once

class QWidget;

namespace hy {

// Moves a top-level window into the middle of the screen it belongs to
// (the screen of its parent, else the primary screen).
void centreOnScreen(QWidget *window);

} // namespace hy
