#pragma once

#include "captioned_grid.h"

#include <QWidget>

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace hy {

class AppContext;

// The card block of the windows that act on one member card looked up by
// its number: the number field (at most 30 characters), "读卡" for the card
// kinds read through a reader, and the figures of the card, shown read-only.
// The window places the block's fields and its own in the block's grid, looks
// the card up and fills the figures; typing in the number tells it to forget
// the card shown.
class CardBlock : public QWidget {
    Q_OBJECT
public:
    CardBlock(const AppContext &ctx, QWidget *parent);

    QLineEdit *numberField() const { return m_number; }
    QPushButton *readButton() const { return m_read; }
    QGridLayout *grid() const { return m_grid; }

    // A read-only figure named `name`; it takes the focus by a click only,
    // or as `focus` says.
    QLineEdit *addFigure(const char *name, Qt::FocusPolicy focus = Qt::ClickFocus);
    // A field with its caption at pair column `column` of `row` (see
    // CaptionedGrid).
    void place(int row, int column, const QString &caption, QWidget *field, int span = 1);
    // The card state in `field`, red when the card is not in use.
    static void showState(QLineEdit *field, const QString &state, bool inUse);
    // A number that names no card: emptied and focused for the next one.
    void refuseNumber();
    // The first focus of a window just shown: "读卡" where it is shown, else
    // the number.
    void focusFirst();

signals:
    // The operator typed in the number field.
    void numberEdited();
    // "读卡" was pressed.
    void readPressed();

private:
    QGridLayout *m_grid;
    CaptionedGrid m_captions;
    QLineEdit *m_number;
    QPushButton *m_read;
};

} // namespace hy
