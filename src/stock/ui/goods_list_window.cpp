/*
 * Builds the modal goods list on the shared list-window base. The base's add, modify and remove
 * actions go to the goods dialog and to goods::remove, and a bottom panel of two text filters and
 * five pick boxes narrows the list. loadFilterLists keeps the lists it puts into the boxes in
 * m_lists. query() later passes the boxes' indexes together with m_lists to
 * goods::filterFromChoice, so the two must stay in step. An event filter on the header stops
 * presses on columns that goods::sortsByTitle rejects from sorting, while column edges can still
 * be dragged.
 */
#include "goods_list_window.h"

#include "core/db_error.h"
#include "stock/goods_editor.h"
#include "stock/goods_list.h"
#include "stock/ui/goods_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

namespace hy {

namespace {

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Always selects the first entry; loadFilterLists makes sure no list arrives here empty.
void fill(QComboBox *box, const QStringList &entries)
{
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(0);
}

ListWindowConfig listConfig()
{
    // The title string goes into the editable list configuration, and the print action is hidden.
    ListWindowConfig c = ListWindowConfig::editable(QStringLiteral("消费项目信息"));
    c.print.visible = false;
    return c;
}

} // namespace

Tfrmxf_XFGL::Tfrmxf_XFGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent, listConfig())
{
    setObjectName(QStringLiteral("Tfrmxf_XFGL"));
    setWindowTitle(QStringLiteral("商品管理"));
    resize(1100, 640);

    // Add and modify call m_openDialog when the action runs, so setDialogOpener replaces the real
    // dialog even after construction.
    m_openDialog = [this](EditMode mode, int id) { return openGoodsDialog(context(), this, mode, id); };
    setEditing(
        {.keyField = QStringLiteral("id"),
         // The goods dialog may add several goods before it is closed.
         .add =
             [this] {
                 // The dialog's result is ignored, so add always reports success to the base.
                 m_openDialog(EditMode::Add, -1);
                 return true;
             },
         .modify =
             [this](const QVariant &id) { return m_openDialog(EditMode::Modify, id.toInt()) == QDialog::Accepted; },
         .remove =
             [this](const QVariant &id) {
                 // The current row's spmc value is passed to goods::remove together with the id.
                 return goods::remove(context(), prompter(), id.toInt(),
                                      currentValue(QStringLiteral("spmc")).toString())
                     .ok;
             }});

    buildFilters();
    loadFilterLists();

    model()->setColumns(goods::listColumns());
    model()->setQuery(ctx.db(), goods::listStatement());
    // Clicking a title sorts every column; the event filter below takes that away from some of
    // them.
    setSortable(true);
    // The unit and remark titles do not sort.
    grid()->horizontalHeader()->viewport()->installEventFilter(this);
}

void Tfrmxf_XFGL::buildFilters()
{
    QWidget *panel = bottomPanel();
    m_fedtCode = new QLineEdit(panel);
    m_fedtCode->setObjectName(QStringLiteral("fedtCode"));
    m_fedtName = new QLineEdit(panel);
    m_fedtName->setObjectName(QStringLiteral("fedtName"));
    m_cbCategory = new QComboBox(panel);
    m_cbStatus = new QComboBox(panel);
    m_cbColour = new QComboBox(panel);
    m_cbBrand = new QComboBox(panel);
    m_cbSize = new QComboBox(panel);
    // A minimum of eight characters keeps these boxes from shrinking to fit short entries.
    for (QComboBox *box : {m_cbCategory, m_cbStatus, m_cbColour, m_cbBrand, m_cbSize}) {
        box->setMinimumContentsLength(8);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMaxVisibleItems(20);
    }
    m_fbtnQuery = new QPushButton(QStringLiteral("查询(&F)"), panel);
    m_fbtnQuery->setObjectName(QStringLiteral("fbtnQuery"));
    // The query button never becomes the default button, so Return in the code and name boxes
    // reaches query only through returnPressed.
    m_fbtnQuery->setAutoDefault(false);

    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->addWidget(buddyLabel(QStringLiteral("编号"), m_fedtCode, panel), 0, 0);
    grid->addWidget(m_fedtCode, 0, 1);
    grid->addWidget(buddyLabel(QStringLiteral("名称"), m_fedtName, panel), 0, 2);
    grid->addWidget(m_fedtName, 0, 3);
    grid->addWidget(buddyLabel(QStringLiteral("商品类别"), m_cbCategory, panel), 0, 4);
    grid->addWidget(m_cbCategory, 0, 5);
    grid->addWidget(buddyLabel(QStringLiteral("状态"), m_cbStatus, panel), 0, 6);
    grid->addWidget(m_cbStatus, 0, 7);
    grid->addWidget(buddyLabel(QStringLiteral("颜色"), m_cbColour, panel), 1, 0);
    grid->addWidget(m_cbColour, 1, 1);
    grid->addWidget(buddyLabel(QStringLiteral("品牌"), m_cbBrand, panel), 1, 2);
    grid->addWidget(m_cbBrand, 1, 3);
    grid->addWidget(buddyLabel(QStringLiteral("尺码"), m_cbSize, panel), 1, 4);
    grid->addWidget(m_cbSize, 1, 5);
    grid->addWidget(m_fbtnQuery, 1, 7);
    // Stretch in the empty column 8 keeps the filters packed to the left.
    grid->setColumnStretch(8, 1);

    // Only the button and Return in the two text boxes run a query; changing a pick box does not.
    connect(m_fbtnQuery, &QPushButton::clicked, this, &Tfrmxf_XFGL::query);
    connect(m_fedtCode, &QLineEdit::returnPressed, this, &Tfrmxf_XFGL::query);
    connect(m_fedtName, &QLineEdit::returnPressed, this, &Tfrmxf_XFGL::query);
}

void Tfrmxf_XFGL::loadFilterLists()
{
    try {
        m_lists = goods::loadFilterLists(context().db());
    } catch (const DbError &e) {
        prompter().error(e.text());
        // After an error the lists are reset, so the fixed entries below apply to every box.
        m_lists = {};
    }
    // Each box keeps at least its "all" entry.
    auto orAll = [](const QStringList &entries, const QStringList &fixed) {
        // A non-empty list from the database is used as it is, while an empty one is replaced. For
        // example, no colours gives the two fixed colour entries.
        return entries.isEmpty() ? fixed : entries;
    };
    m_lists.categories = orAll(m_lists.categories, {QStringLiteral("所有分类")});
    m_lists.statuses =
        orAll(m_lists.statuses, {QStringLiteral("全部"), QStringLiteral("上架"), QStringLiteral("下架")});
    m_lists.colours = orAll(m_lists.colours, {QStringLiteral("所有颜色"), QStringLiteral("不关心颜色")});
    m_lists.brands = orAll(m_lists.brands, {QStringLiteral("所有品牌")});
    m_lists.sizes = orAll(m_lists.sizes, {QStringLiteral("所有尺码"), QStringLiteral("不关心尺码")});
    fill(m_cbCategory, m_lists.categories);
    fill(m_cbStatus, m_lists.statuses);
    fill(m_cbColour, m_lists.colours);
    fill(m_cbBrand, m_lists.brands);
    fill(m_cbSize, m_lists.sizes);
}

void Tfrmxf_XFGL::query()
{
    GoodsFilterChoice choice;
    choice.code = m_fedtCode->text();
    choice.name = m_fedtName->text();
    choice.category = m_cbCategory->currentIndex();
    choice.status = m_cbStatus->currentIndex();
    choice.colour = m_cbColour->currentIndex();
    choice.brand = m_cbBrand->currentIndex();
    choice.size = m_cbSize->currentIndex();
    // The boxes supply indexes, not text. filterFromChoice reads them against m_lists, which holds
    // exactly what each box was filled with.
    model()->setQuery(context().db(), goods::filteredStatement(goods::filterFromChoice(m_lists, choice)));
    reload();
}

bool Tfrmxf_XFGL::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *titles = grid()->horizontalHeader();
    // Only mouse presses and releases on the header viewport are examined; every other event goes
    // to the base.
    if (watched == titles->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int x = mouse->position().toPoint().x();
        // logicalIndexAt returns -1 past the last section, and the range check lets that press
        // through.
        const int section = titles->logicalIndexAt(x);
        const auto &cols = model()->columns();
        if (section >= 0 && section < static_cast<int>(cols.size()) &&
            !goods::sortsByTitle(cols[static_cast<size_t>(section)].field)) {
            // Presses on a column edge still resize the column.
            const int grip = titles->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, titles);
            const int left = titles->sectionViewportPosition(section);
            const int right = left + titles->sectionSize(section);
            // Example: for a section starting at 100 that is 80 wide, with a grip margin of 4,
            // presses from 105 to 175 are swallowed. A press at 102 or 178 reaches the header and
            // can resize the column.
            if (x > left + grip && x < right - grip)
                return true;
        }
    }
    return TfrmkyBase::eventFilter(watched, event);
}

void openGoodsList(AppContext &ctx, QWidget *parent)
{
    // The window lives on the stack, and exec() blocks until it closes.
    Tfrmxf_XFGL window(ctx, parent);
    window.exec();
}

} // namespace hy
