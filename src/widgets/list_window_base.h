#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"
#include "list_editing.h"
#include "list_window_config.h"
#include "window_prompter.h"

#include <QDialog>
#include <QRect>

#include <memory>

class QAction;
class QTableView;
class QToolBar;

namespace hy {

class GridFooter;

// Base of the list windows: a toolbar ("新增", "修改", "删除", "导出" (hidden
// here), "打印", "返回"), a read-only grid over a QueryTableModel with an
// optional summary row, and a bottom panel for the window's own controls.
// A derived window hands its configuration (printed title, toolbar buttons)
// to the base, sets its caption, columns, statement and editing in its
// constructor; the list is opened when the window is first shown.
//
//     class TfrmFoo : public TfrmkyBase {
//     public:
//         TfrmFoo(AppContext &ctx, QWidget *parent)
//             : TfrmkyBase(ctx, parent, ListWindowConfig::editable(u"卡类型信息"_s)) {
//             setWindowTitle(u"卡类型"_s);
//             model()->setColumns(cardTypeColumns());          // from the engine
//             model()->setQuery(ctx.db(), cardTypeListQuery()); // SQL + binds, from the engine
//             setSortable(true);
//             setEditing({.keyField = u"CardType"_s,
//                         .add = [this] { return openDialog(EditMode::Add, {}); },
//                         .modify = [this](const QVariant &key) { return openDialog(EditMode::Modify, key); },
//                         .remove = [this](const QVariant &key) { return cardtypes::remove(context(), prompter(),
//                         key.toInt()); }});
//         }
//     };
class TfrmkyBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmkyBase(AppContext &ctx, QWidget *parent = nullptr, const ListWindowConfig &config = {});
    ~TfrmkyBase() override;

    // Printed title of the list ("" when it prints no title line).
    const QString &printTitle() const { return m_printTitle; }

    QueryTableModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    GridFooter *footer() const { return m_footer; }
    QToolBar *toolBar() const { return m_toolBar; }
    // Empty here; derived windows give it a layout with their controls.
    QWidget *bottomPanel() const { return m_bottomPanel; }

    QAction *actAdd() const { return m_actAdd; }
    QAction *actModify() const { return m_actModify; }
    QAction *actDelete() const { return m_actDelete; }
    QAction *actExport() const { return m_actExport; }
    QAction *actPrint() const { return m_actPrint; }
    QAction *actReturn() const { return m_actReturn; }
    // Puts a window's own controls on the toolbar, before the separator.
    QAction *addToolWidget(QWidget *widget);

    // The toolbar's add, modify and delete (and a double click on a row)
    // edit the list through `editing`.
    void setEditing(ListEditing editing);

    // Clicking a column title sorts the rows read by that column, the
    // marker alternating between ascending and descending.
    void setSortable(bool on);
    bool isSortable() const { return m_sortable; }

    // File the export writes in the program folder ("vip.xls").
    void setExportFileName(const QString &name) { m_exportFileName = name; }
    const QString &exportFileName() const { return m_exportFileName; }

    // Replaces the message boxes (tests). The prompter must outlive the window.
    void setPrompter(Prompter *prompter) { m_prompter.set(prompter); }
    Prompter &prompter() const;

    // Row of the grid's current record (-1 when none) and a field of it.
    int currentRow() const;
    QVariant currentValue(const QString &field) const;

    // Where a maximised list window goes: the main window's work area from
    // its left edge to the right edge of the screen.
    static QRect maximisedGeometry(const WorkArea &area, int screenWidth);
    bool isListMaximised() const { return m_listMaximised; }

    // Runs the list's statement again; a database error is shown and false
    // returned.
    bool reload();

    AppContext &context() const { return m_ctx; }

protected:
    // Toolbar actions. The base's add, modify and delete follow the editing
    // set with setEditing(); its export writes the list to exportFileName();
    // its print shows the print preview.
    virtual void onAdd();
    virtual void onModify();
    virtual void onDelete();
    virtual void onExport();
    virtual void onPrint();
    // Opens the list when the window is first shown, and reads it again
    // after an edit changed it.
    virtual void openList();

    // Shows the print preview of the grid under printTitle().
    void printPreview();
    // The export pattern over model().
    void exportGrid();

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyConfig(const ListWindowConfig &config);
    void fitColumns();
    void widenForFooter();
    void placeMaximised();
    void restoreFromMaximised();

    AppContext &m_ctx;
    QString m_printTitle;
    ListEditing m_editing;
    QString m_exportFileName;
    QueryTableModel *m_model;
    QToolBar *m_toolBar;
    QAction *m_actAdd;
    QAction *m_actModify;
    QAction *m_actDelete;
    QAction *m_actExport;
    QAction *m_actPrint;
    QAction *m_separator;
    QAction *m_actReturn;
    QTableView *m_grid;
    GridFooter *m_footer;
    QWidget *m_bottomPanel;
    WindowPrompter m_prompter{this};
    bool m_sortable = false;
    bool m_shownOnce = false;
    bool m_columnsFitted = false;
    bool m_listMaximised = false;
    bool m_placing = false;
    QRect m_normalGeometry;
};

} // namespace hy
