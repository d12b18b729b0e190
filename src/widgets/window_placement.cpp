/*
 * centreOnScreen centres the whole frame, title bar included, in the available area of the
 * parent's screen or the primary screen. placeOnShow sizes, centres and focuses the window only
 * for show events the program itself causes.
 */
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

namespace hy {

void centreOnScreen(QWidget *window)
{
    QScreen *screen = window->parentWidget() ? window->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void placeOnShow(QWidget *window, const QShowEvent *event, QWidget *first)
{
    if (event->spontaneous())
        return;
    window->adjustSize();
    centreOnScreen(window);
    // first must not be null, because it is dereferenced without a check.
    first->setFocus(Qt::OtherFocusReason);
}

} // namespace hy
