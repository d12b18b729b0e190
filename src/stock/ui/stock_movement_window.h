#pragma once

#include "stock/stock_movements.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class GridFooter;
class Prompter;
class QueryTableModel;

// Stock receipts and returns to supplier: the goods on the left, the
// pending lines of the window's kind on the right, confirmed together.
class StockMovementWindow : public QDialog {
    Q_OBJECT
public:
    StockMovementWindow(AppContext &ctx, movement::Kind kind, QWidget *parent = nullptr);
    ~StockMovementWindow() override;

    movement::Kind kind() const { return m_kind; }
    QLineEdit *searchEdit() const { return m_search; }
    QTableView *goodsGrid() const { return m_goodsGrid; }
    QTableView *pendingGrid() const { return m_pendingGrid; }
    QueryTableModel *goodsModel() const { return m_goods; }
    QueryTableModel *pendingModel() const { return m_pending; }
    GridFooter *pendingFooter() const { return m_footer; }

    // Opens the line dialog (mode, id) and returns its result; tests
    // replace the modal dialog.
    using DialogOpener = std::function<int(movement::LineMode mode, int id)>;
    void setDialogOpener(DialogOpener opener) { m_openDialog = std::move(opener); }
    // Replaces the message boxes (tests). The prompter must outlive the window.
    void setPrompter(Prompter *prompter) { m_prompter.set(prompter); }

public slots:
    void search();
    void addLine();
    void modifyLine();
    void deleteLine();
    void confirmLines();
    void cancelLines();

private:
    void buildUi();
    void reloadGoods();
    void reloadPending();
    void openForGoods(int row, bool clearSearch);
    Prompter &prompter();

    AppContext &m_ctx;
    movement::Kind m_kind;
    DialogOpener m_openDialog;
    WindowPrompter m_prompter{this};
    QLineEdit *m_search = nullptr;
    QPushButton *m_query = nullptr;
    QTableView *m_goodsGrid = nullptr;
    QTableView *m_pendingGrid = nullptr;
    QueryTableModel *m_goods = nullptr;
    QueryTableModel *m_pending = nullptr;
    GridFooter *m_footer = nullptr;
};

// The receipts window ("商品进货").
class Tfrmxf_jh : public StockMovementWindow {
    Q_OBJECT
public:
    explicit Tfrmxf_jh(AppContext &ctx, QWidget *parent = nullptr)
        : StockMovementWindow(ctx, movement::Kind::Receipt, parent)
    {
        setObjectName(QStringLiteral("Tfrmxf_jh"));
    }
};

// The returns window ("商品退货").
class Tfrmxf_th : public StockMovementWindow {
    Q_OBJECT
public:
    explicit Tfrmxf_th(AppContext &ctx, QWidget *parent = nullptr)
        : StockMovementWindow(ctx, movement::Kind::Return, parent)
    {
        setObjectName(QStringLiteral("Tfrmxf_th"));
    }
};

// The main window's "商品进货" and "商品退货".
void openStockReceipts(AppContext &ctx, QWidget *parent);
void openSupplierReturns(AppContext &ctx, QWidget *parent);

} // namespace hy
