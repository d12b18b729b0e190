#pragma once

#include <QApplication>
#include <QTableView>

namespace hy {

// The lines grid; settlement first posts a cell still being edited.
class SaleLinesView : public QTableView {
public:
    using QTableView::QTableView;

    void commitCurrentEdit()
    {
        if (state() != QAbstractItemView::EditingState)
            return;
        QWidget *editor = QApplication::focusWidget();
        if (editor && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

} // namespace hy
