#pragma once

#include "app/app_context.h"
#include "app/prompter.h"
#include "app/query_table_model.h"

#include <QDialog>
#include <QRect>

#include <memory>

class QAction;
class QTableView;
class QToolBar;

namespace hy
{

class GridFooter;

// Base of the list windows: a toolbar ("新增", "修改", "删除", "导出" (hidden
// here), "打印", "返回"), a read-only grid over a QueryTableModel with an
// optional summary row, and a bottom panel for the window's own controls.
// A derived window sets its caption, listKey, columns and statement in its
// constructor; the list is opened when the window is first shown.
//
//     class TfrmFoo : public TfrmkyBase {
//     public:
//         TfrmFoo(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent) {
//             setWindowTitle(u"卡类型"_s);
//             setListKey(u"XFKLXGL"_s);
//             model()->setColumns(cardTypeColumns());          // from the engine
//             model()->setQuery(ctx.db(), cardTypeListQuery()); // SQL + binds, from the engine
//             setSortable(true);
//         }
//     protected:
//         void onAdd() override { /* dialog, engine call */ reload(); }
//     };
class TfrmkyBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmkyBase(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmkyBase() override;

    // Chooses the button layout and the printed title; set before showing.
    void setListKey(const QString &key) { m_listKey = key; }
    const QString &listKey() const { return m_listKey; }
    // Printed title of a list ("" when the list prints no title line).
    static QString printTitle(const QString &listKey);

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

    // Clicking a column title sorts the rows read by that column, the
    // marker alternating between ascending and descending.
    void setSortable(bool on);
    bool isSortable() const { return m_sortable; }

    // File the export writes in the program folder ("vip.xls").
    void setExportFileName(const QString &name) { m_exportFileName = name; }
    const QString &exportFileName() const { return m_exportFileName; }

    // Replaces the message boxes (tests). The prompter must outlive the window.
    void setPrompter(Prompter *prompter) { m_prompter = prompter; }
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
    // Toolbar actions. The base's export writes the list to exportFileName();
    // the base's print shows the print preview.
    virtual void onAdd() {}
    virtual void onModify() {}
    virtual void onDelete() {}
    virtual void onExport();
    virtual void onPrint();
    // Opens the list when the window is first shown (after the button rule).
    virtual void openList();

    // Shows the print preview of the grid under printTitle(listKey()).
    void printPreview();
    // The export pattern over model().
    void exportGrid();

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyButtonRule();
    void fitColumns();
    void placeMaximised();
    void restoreFromMaximised();

    AppContext &m_ctx;
    QString m_listKey;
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
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter = nullptr;
    bool m_sortable = false;
    bool m_shownOnce = false;
    bool m_columnsFitted = false;
    bool m_listMaximised = false;
    bool m_placing = false;
    QRect m_normalGeometry;
};

} // namespace hy
