/*
 * Lets the menu categories be put in order by hand and the category layout be chosen. The editor
 * works on its own copy of the menu's categories: moves change only that copy until _save() hands
 * the ids, in row order, to the display controller. The layout page keeps no values itself; it
 * reads them from the controller, passes its change signals on and opens the editor as a dialog
 * whose form depends on the screen size.
 */
#include "corvantakiosk/views/settings/category_order_editor.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "platform/navigation/notices.h"

#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace corvanta {

namespace {

constexpr int kFullScreenBelowWidth = 820;
constexpr int kFullScreenBelowHeight = 600;
constexpr int kDialogEdge = 24;
constexpr int kDialogMaxWidth = 1040;
constexpr int kDialogMaxHeight = 720;

// A free function that takes its one value by copy, so the wait for the dialog does not depend on
// the page that opened it.
QCoro::Task<> showEditor(bool fullscreen)
{
    const QUrl page(QStringLiteral("qrc:/qt/qml/Corvanta/")
        + QString::fromLatin1(CategoryLayoutPage::kEditorPage));
    QVariantMap properties;
    properties.insert(QStringLiteral("fullscreen"), fullscreen);
    co_await platform::Notices::instance().showDialog(page, properties, false);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CategoryOrderModel::CategoryOrderModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int CategoryOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CategoryOrderModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Category &row = m_rows.at(index.row());
    switch (role) {
    case CategoryIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case PositionRole:
        // Derived from the row, counting from 1, so a move changes it for other rows too and
        // moveRow() has to announce that.
        return index.row() + 1;
    case RowKeyRole:
        // Built from the id, so unlike the position it stays with the category when the row moves.
        return QStringLiteral("kiosk-cat-order-") + row.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryOrderModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"}, {PositionRole, "position"},
        {RowKeyRole, "rowKey"}};
}

QStringList CategoryOrderModel::ids() const
{
    QStringList ids;
    ids.reserve(m_rows.size());
    for (const Category &row : m_rows)
        ids << row.id;
    return ids;
}

void CategoryOrderModel::setCategories(QList<Category> rows)
{
    // Compared before the move below, after which the size of `rows` can no longer be relied on.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool CategoryOrderModel::moveRow(int from, int to)
{
    const int count = int(m_rows.size());
    // Qt's move protocol does not accept a row moved onto itself, and the list's own move needs
    // both positions in range.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // Qt counts the destination before the row is taken out.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // For A B C D, moveRow(0, 2) tells Qt destination 3 but moves the list entry to 2, giving B C
    // A D.
    m_rows.move(from, to);
    endMoveRows();
    // Every row between the two ends has shifted by one, and a move alone does not make views read
    // their data again. Moving row 1 to 3 refreshes rows 1 to 3.
    emit dataChanged(index(std::min(from, to)), index(std::max(from, to)), {PositionRole});
    return true;
}

// ---------------------------------------------------------------------------------------------

CategoryOrderEditor::CategoryOrderEditor(QObject *parent)
    : QObject(parent)
    , m_controller(CategoryDisplayController::ensure())
{
    reload();
}

void CategoryOrderEditor::setPreviewing(bool previewing)
{
    if (previewing == m_previewing)
        return;
    m_previewing = previewing;
    emit previewingChanged();
}

QList<Category> CategoryOrderEditor::_currentCategories()
{
    QList<Category> shown;
    if (MenuViewModel *menu = MenuLocator::instance().menu()) {
        for (const Category &category : menu->categories()) {
            // The all-items entry is left out, so it cannot be moved and its id does not enter a
            // saved order. Without a menu the list stays empty.
            if (category.id != QLatin1String(Category::kAllItemsId))
                shown << category;
        }
    }
    return shown;
}

void CategoryOrderEditor::reload()
{
    // Read before the rows are replaced, so the signal goes out only when the list turns from
    // empty to filled or back.
    const bool wasEmpty = empty();
    m_order.setCategories(_currentCategories());
    if (wasEmpty != empty())
        emit emptyChanged();
}

void CategoryOrderEditor::_onReorder(int oldIndex, int newIndex)
{
    // newIndex is counted with the dragged row still in place, so on the way down it is one too
    // high once that row is taken out. Dropping row 0 at 3 becomes a move to 2; dropping it at 1
    // becomes 0 to 0, which moveRow() refuses.
    if (oldIndex < newIndex)
        --newIndex;
    m_order.moveRow(oldIndex, newIndex);
}

void CategoryOrderEditor::_moveToTop(int index)
{
    if (index == 0)
        return;
    m_order.moveRow(index, 0);
}

void CategoryOrderEditor::_save()
{
    if (m_controller)
        m_controller->saveOrder(m_order.ids());
    emit closeRequested();
}

void CategoryOrderEditor::_reset()
{
    // The stored order is cleared before the categories are read again. Reloading also discards
    // moves not yet saved, and the editor stays open.
    if (m_controller)
        m_controller->resetOrder();
    reload();
}

bool CategoryOrderEditor::usesFullScreenForm(QSize screen)
{
    // One short side is enough: 1920 x 580 fills the screen, while exactly 820 x 600 still gets
    // the dialog.
    return screen.width() < kFullScreenBelowWidth || screen.height() < kFullScreenBelowHeight;
}

QSize CategoryOrderEditor::dialogSize(QSize screen)
{
    // A 1280 x 800 screen leaves 1232 x 752 inside the edges, which the limits cut to 1040 x 720;
    // 820 x 600 gives 772 x 552.
    return {std::min(screen.width() - 2 * kDialogEdge, kDialogMaxWidth),
        std::min(screen.height() - 2 * kDialogEdge, kDialogMaxHeight)};
}

// ---------------------------------------------------------------------------------------------

CategoryLayoutPage::CategoryLayoutPage(QObject *parent)
    : QObject(parent)
    , m_controller(CategoryDisplayController::ensure())
{
    // Passing the controller's signals on lets the page follow changes made elsewhere, such as an
    // order saved in the editor.
    connect(m_controller, &CategoryDisplayController::layoutChanged, this,
        &CategoryLayoutPage::layoutChanged);
    connect(m_controller, &CategoryDisplayController::categoryOrderChanged, this,
        &CategoryLayoutPage::orderStatusChanged);
    diag(QStringLiteral("Category layout page: %1 layout, %2").arg(layout(), orderStatus()));
}

QString CategoryLayoutPage::layout() const
{
    return m_controller ? m_controller->layout() : QStringLiteral("vertical");
}

QString CategoryLayoutPage::orderStatus() const
{
    return orderStatusFor(m_controller ? m_controller->categoryOrder() : QStringList());
}

QString CategoryLayoutPage::orderStatusFor(const QStringList &categoryOrder)
{
    // Only emptiness counts: a saved order that happens to equal the admin panel's is still
    // reported as custom.
    return categoryOrder.isEmpty() ? tr("Using the admin panel order")
                                   : tr("Custom order saved on this kiosk");
}

void CategoryLayoutPage::setLayout(const QString &layout)
{
    // Nothing is stored here; the page shows the new layout when the controller reports it through
    // layoutChanged.
    if (m_controller)
        m_controller->setLayout(layout);
}

void CategoryLayoutPage::openEditor(int width, int height)
{
    runInBackground(showEditor(CategoryOrderEditor::usesFullScreenForm(QSize(width, height))));
}

} // namespace corvanta
