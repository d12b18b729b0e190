#pragma once

#include "core/edit_mode.h"
#include "widgets/list_window_base.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace hy {

class CountDelegate;
class StockTakeGridModel;

// Stock-taking ("库存盘点"): the stock goods in the list base's grid with
// the counted quantity and the remark editable; each edit is written back
// to the goods at once. "确定盘点" books the differences and files the
// snapshot.
class Tfrmxf_sppd : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxf_sppd(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmxf_sppd() override;

    QLineEdit *codeEdit() const { return m_fedtCode; }
    QLineEdit *nameEdit() const { return m_fedtName; }
    QComboBox *differenceBox() const { return m_cbDifference; }
    QComboBox *statusBox() const { return m_cbStatus; }
    QPushButton *startButton() const { return m_fbtnStart; }
    QPushButton *confirmButton() const { return m_fbtnConfirm; }
    StockTakeGridModel *gridModel() const { return m_gridModel; }

    // Opens the goods dialog (mode, id) and returns its result; tests
    // replace the modal dialog.
    using DialogOpener = std::function<int(EditMode mode, int id)>;
    void setDialogOpener(DialogOpener opener) { m_openDialog = std::move(opener); }

    // Writes the count or remark typed into grid row `row` (the grid's edit).
    bool writeBack(int row, const QString &field, const QVariant &value);
    // Saves a count still being typed.
    void commitOpenEdit();

public slots:
    void startCounting();
    void confirmCounting();
    void query();

protected:
    void onAdd() override;
    void onModify() override;
    void onDelete() override;
    void onExport() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPanel();

    DialogOpener m_openDialog;
    StockTakeGridModel *m_gridModel = nullptr;
    CountDelegate *m_delegate = nullptr;
    QLineEdit *m_fedtCode = nullptr;
    QLineEdit *m_fedtName = nullptr;
    QComboBox *m_cbDifference = nullptr;
    QComboBox *m_cbStatus = nullptr;
    QPushButton *m_fbtnQuery = nullptr;
    QPushButton *m_fbtnStart = nullptr;
    QPushButton *m_fbtnConfirm = nullptr;
};

// The main window's "库存盘点".
void openStockTake(AppContext &ctx, QWidget *parent);

} // namespace hy
