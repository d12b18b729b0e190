#pragma once

#include "core/app_context.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hy {

class PeriodEnd;
class QueryGrid;

// "销量排行榜": the goods sold in a morning and an afternoon period, each
// half with its own goods name, period, grid, export and totals.
class Tfrmxlphb : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxlphb(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmxlphb() override;

    struct Half {
        QLineEdit *goodsName = nullptr;
        std::unique_ptr<PeriodEnd> start;
        std::unique_ptr<PeriodEnd> end;
        QueryGrid *grid = nullptr;
        QPushButton *exportButton = nullptr;
        QLineEdit *card = nullptr; // "卡金："
        QLineEdit *cash = nullptr; // "现金："
    };
    const Half &morning() const { return m_halves[0]; }
    const Half &afternoon() const { return m_halves[1]; }
    QPushButton *queryButton() const { return m_fbtnQuery; }

    // "统计(&T)": both halves with their own names and periods.
    void runQuery();
    // "上午(&S)" (0) and "下午(&X)" (1).
    void exportHalf(int half);

private:
    QWidget *buildHalf(Half &h, const QString &title, const QString &exportCaption, const QString &name);

    AppContext &m_ctx;
    Half m_halves[2];
    QPushButton *m_fbtnQuery;
    QPushButton *m_fbtnClose;
};

void openSalesRankingWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
