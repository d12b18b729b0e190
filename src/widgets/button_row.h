#pragma once

#include <QHBoxLayout>

class QDialog;
class QPushButton;
class QString;

namespace hy {

// The row of buttons under a window's fields, pushed to the right or
// centred, the buttons in the order they are added.
class ButtonRow : public QHBoxLayout {
public:
    enum class Place { Right, Centre };
    // Whether a button with the focus takes Enter, as Qt's dialogs have it.
    // The windows whose Enter chain presses the main button turn it off.
    enum class FocusedEnter { Presses, Ignored };

    explicit ButtonRow(QWidget *owner, Place place = Place::Right, FocusedEnter enter = FocusedEnter::Ignored);

    QPushButton *add(const QString &caption, const QString &objectName = {});
    // A button that closes `dialog` without change.
    QPushButton *addClose(QDialog *dialog, const QString &caption, const QString &objectName = {});
    // A widget at the left end of the row (a notice).
    void addLeading(QWidget *widget);

private:
    QWidget *m_owner;
    Place m_place;
    FocusedEnter m_enter;
    int m_leading = 0;
};

} // namespace hy
