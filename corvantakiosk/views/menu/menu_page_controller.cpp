/*
 * Turns the state of one menu view model into what the menu page shows, and passes the page's taps
 * back to it. Menu signals arrive as gridChanged, filtersChanged or a recomputed offer; the offer,
 * the menu's filters and the brand search text together decide the chips. A filter tap only calls
 * the menu's toggles, and the chips follow through filtersChanged. The menu is held weakly, and a
 * null one reads as an empty grid without filters. The dialogs and the start-over run as
 * coroutines.
 */
#include "corvantakiosk/views/menu/menu_page_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/order_session.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace corvanta {

namespace {

// Takes qreal for all three values, so callers can pass integer bounds, which std::clamp would not
// accept beside a qreal. low must not exceed high.
qreal clamp(qreal value, qreal low, qreal high)
{
    return std::clamp(value, low, high);
}

} // namespace

MenuPageController::MenuPageController(QObject *parent)
    : QObject(parent)
{
    connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::changed, this,
        &MenuPageController::recomputeOffer);
    // Both a new menu and a filter change in the current one emit filtersChanged, so this one
    // connection keeps the chips' state in step.
    connect(this, &MenuPageController::filtersChanged, this, &MenuPageController::rebuildChips);
}

void MenuPageController::setMenu(MenuViewModel *menu)
{
    if (menu == m_menu)
        return;
    // Only the connections recorded for the old menu are cut; left in place, they would let it go
    // on refreshing this page.
    for (const auto &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_menu = menu;
    if (m_menu) {
        auto *products = m_menu->productModel();
        // filtersChanged is connected here for the empty message, which depends on the veg
        // filters, and again below for the filter count and the chips.
        for (auto signal : {&MenuViewModel::isLoadingChanged, &MenuViewModel::errorMessageChanged,
                 &MenuViewModel::searchQueryChanged, &MenuViewModel::filtersChanged}) {
            m_connections.push_back(
                connect(m_menu, signal, this, &MenuPageController::gridChanged));
        }
        m_connections.push_back(connect(
            products, &MenuProductModel::countChanged, this, &MenuPageController::gridChanged));
        m_connections.push_back(connect(
            m_menu, &MenuViewModel::filtersChanged, this, &MenuPageController::filtersChanged));
        m_connections.push_back(connect(
            m_menu, &MenuViewModel::productsChanged, this, &MenuPageController::recomputeOffer));
    }
    // Sent for a null menu too, so that the page drops the old menu's values. filtersChanged
    // rebuilds the chips while the old offer is still held; recomputeOffer then rebuilds them from
    // the new one.
    emit menuChanged();
    emit gridChanged();
    emit filtersChanged();
    recomputeOffer();
}

QString MenuPageController::gridState() const
{
    // Loading and error take over the grid area only while the list has no rows. With products
    // present the state stays "grid", and a reload shows through cornerSpinner instead.
    const bool listEmpty = !m_menu || m_menu->productModel()->count() == 0;
    if (m_menu && m_menu->isLoading() && listEmpty)
        return QStringLiteral("loading");
    if (m_menu && !m_menu->errorMessage().isEmpty() && listEmpty)
        return QStringLiteral("error");
    if (!listEmpty)
        return QStringLiteral("grid");
    return QStringLiteral("empty");
}

bool MenuPageController::cornerSpinner() const
{
    return m_menu && m_menu->isLoading() && m_menu->productModel()->count() > 0;
}

QString MenuPageController::errorText() const
{
    return m_menu ? tr("Error: %1").arg(m_menu->errorMessage()) : QString();
}

QString MenuPageController::emptyMessage() const
{
    if (!m_menu)
        return emptyMessageFor({}, false, false);
    return emptyMessageFor(m_menu->searchQuery(), m_menu->vegOnly(), m_menu->nonVegOnly());
}

QString MenuPageController::emptyMessageFor(const QString &query, bool vegOnly, bool nonVegOnly)
{
    // The query outranks the veg filters: a search with vegOnly set gets the message that names
    // the query.
    if (!query.isEmpty())
        return tr("No products found matching \"%1\"").arg(query);
    if (vegOnly)
        return tr("No vegetarian products available in this category");
    if (nonVegOnly)
        return tr("No non-vegetarian products available in this category");
    return tr("No products available in this category");
}

int MenuPageController::activeFilterCount() const
{
    return m_menu ? m_menu->filters().activeCount() : 0;
}

QString MenuPageController::filterLabel() const
{
    const int count = activeFilterCount();
    return count == 0 ? tr("FILTERS") : tr("FILTERS (%1)").arg(count);
}

FilterChipModel *MenuPageController::chipModel(const QString &section)
{
    // Position i means the same section in kSections and m_chips. The returned pointer leads into
    // this controller, which keeps ownership.
    for (size_t i = 0; i < m_chips.size(); ++i) {
        if (section == QLatin1String(filter_chips::kSections[i]))
            return &m_chips[i];
    }
    return nullptr;
}

void MenuPageController::setBrandSearch(const QString &text)
{
    if (text == m_brandSearch)
        return;
    m_brandSearch = text;
    emit brandSearchChanged();
    // Called directly because brandSearchChanged, unlike filtersChanged, is not connected to
    // rebuildChips.
    rebuildChips();
}

void MenuPageController::rebuildChips()
{
    // Stands in for the menu's filters when there is no menu; it is a named object so that the
    // reference below stays valid through the loop.
    const menu_filters::Filters none;
    const menu_filters::Filters &filters = m_menu ? m_menu->filters() : none;
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i].setChips(filter_chips::chipsFor(
            QLatin1String(filter_chips::kSections[i]), m_offer, filters, m_brandSearch));
    }
}

void MenuPageController::toggleChip(const QString &section, const QString &value)
{
    if (!m_menu)
        return;
    // The two veg toggles take the wanted state, so "all" can pass false whatever they were, while
    // a tap on one passes the opposite of its current state. The other sections' toggles take the
    // tapped value.
    if (section == QLatin1String("veg")) {
        if (value == QLatin1String("all")) {
            m_menu->toggleVegFilter(false);
            m_menu->toggleNonVegFilter(false);
        } else if (value == QLatin1String("veg")) {
            m_menu->toggleVegFilter(!m_menu->vegOnly());
        } else if (value == QLatin1String("nonveg")) {
            m_menu->toggleNonVegFilter(!m_menu->nonVegOnly());
        }
    } else if (section == QLatin1String("gender")) {
        m_menu->toggleGenderFilter(value);
    } else if (section == QLatin1String("nature")) {
        m_menu->toggleNatureFilter(value);
    } else if (section == QLatin1String("age")) {
        m_menu->toggleAgeGroupFilter(value);
    } else if (section == QLatin1String("brand")) {
        m_menu->toggleBrandFilter(value);
    } else if (section == QLatin1String("color")) {
        m_menu->toggleColorFilter(value);
    }
}

void MenuPageController::clearAllFilters()
{
    if (!m_menu)
        return;
    m_menu->toggleVegFilter(false);
    m_menu->toggleNonVegFilter(false);
    // These toggles flip a value, so each is called only when its value is set; an unguarded call
    // would turn an unset one on.
    if (m_menu->genderMale())
        m_menu->toggleGenderFilter(QStringLiteral("male"));
    if (m_menu->genderFemale())
        m_menu->toggleGenderFilter(QStringLiteral("female"));
    if (m_menu->genderUnisex())
        m_menu->toggleGenderFilter(QStringLiteral("unisex"));
    if (m_menu->natureProduct())
        m_menu->toggleNatureFilter(QStringLiteral("product"));
    if (m_menu->natureService())
        m_menu->toggleNatureFilter(QStringLiteral("service"));
    for (const QString &value : m_menu->selectedAgeGroups())
        m_menu->toggleAgeGroupFilter(value);
    for (const QString &value : m_menu->selectedBrands())
        m_menu->toggleBrandFilter(value);
    for (const QString &value : m_menu->selectedColors())
        m_menu->toggleColorFilter(value);
    m_menu->filterProductsByCategory();
}

QVariantMap MenuPageController::gridLayout(qreal width)
{
    // These values hold from 1200 up. The bounds below are exclusive: 599 gives 2 columns with gap
    // 8, 600 gives 3 with 12, and 1000 gives 4 with 12.
    int columns = 4;
    int gap = 16;
    if (width < 600) {
        columns = 2;
        gap = 8;
    } else if (width < 1000) {
        columns = 3;
        gap = 12;
    } else if (width < 1200) {
        gap = 12;
    }
    return {{QStringLiteral("columns"), columns}, {QStringLiteral("gap"), gap}};
}

QVariantMap MenuPageController::listSizes(qreal width)
{
    // For width 1000, u is 40: tile is raised from 40 to 60, font is 24, padding 16 and gap 12, so
    // minHeight is 60 + 12 + 32 + 24 + 4 = 132. The margin has no bounds and keeps following the
    // width.
    const qreal u = width / 25;
    const qreal tile = clamp(u, 60, 100);
    const qreal font = clamp(0.6 * u, 14, 30);
    const qreal padding = clamp(0.4 * u, 12, 20);
    const qreal gap = clamp(0.3 * u, 8, 16);
    return {{QStringLiteral("tile"), tile}, {QStringLiteral("font"), font},
        {QStringLiteral("padding"), padding}, {QStringLiteral("gap"), gap},
        {QStringLiteral("spacing"), clamp(0.6 * u, 16, 28)},
        {QStringLiteral("radius"), clamp(0.4 * u, 12, 20)}, {QStringLiteral("margin"), 0.6 * u},
        {QStringLiteral("minHeight"), tile + gap + 2 * padding + font + 4}};
}

QVariantMap MenuPageController::stripSizes(qreal width)
{
    // For width 1000, u is 40: image 64, font 24, radius 16, after 16 and margin 20. The image
    // stays at 48 for widths up to 750.
    const qreal u = width / 25;
    return {{QStringLiteral("image"), clamp(1.6 * u, 48, 84)},
        {QStringLiteral("font"), clamp(0.6 * u, 14, 26)},
        {QStringLiteral("radius"), clamp(0.4 * u, 12, 20)},
        {QStringLiteral("after"), clamp(0.4 * u, 8, 16)}, {QStringLiteral("margin"), 0.5 * u}};
}

void MenuPageController::openAllCategories()
{
    // Finished tasks are dropped at each opening, so the list does not grow with every dialog.
    std::erase_if(m_tasks, [](const QCoro::Task<> &task) { return task.isReady(); });
    QVariantMap properties;
    properties.insert(
        QStringLiteral("selectedId"), m_menu ? m_menu->selectedCategoryId() : QString());
    m_tasks.push_back(
        runAllCategories(QUrl(QString::fromLatin1(kAllCategoriesPage)), std::move(properties)));
}

// Both parameters are taken by value, so the coroutine keeps its own copies while the dialog is
// open and the caller's locals are gone.
QCoro::Task<> MenuPageController::runAllCategories(QUrl page, QVariantMap properties)
{
    QPointer<MenuPageController> self(this);
    const QVariant answer
        = co_await platform::Notices::instance().showDialog(page, properties, true);
    // The controller or its menu may have been destroyed while the dialog was open, so both are
    // tested before use, and members are reached through self.
    if (!self || !self->m_menu)
        co_return;
    // A dialog closed without an answer gives an empty id, which leaves the selected category as
    // it was.
    const QString id = answer.isValid() ? answer.toString() : QString();
    if (!id.isEmpty())
        self->m_menu->selectCategory(id);
}

void MenuPageController::openFilters()
{
    // Every sheet opens with all the brands.
    setBrandSearch({});
    QVariantMap properties;
    properties.insert(QStringLiteral("controller"), QVariant::fromValue<QObject *>(this));
    // runFilters is static and uses no member, so it does not depend on this controller after the
    // wait.
    runInBackground(runFilters(QUrl(QString::fromLatin1(kFiltersPage)), std::move(properties)));
}

QCoro::Task<> MenuPageController::runFilters(QUrl page, QVariantMap properties)
{
    co_await platform::Notices::instance().showBottomSheet(page, properties);
}

void MenuPageController::startOver()
{
    std::erase_if(m_tasks, [](const QCoro::Task<> &task) { return task.isReady(); });
    m_tasks.push_back(runStartOver());
}

QCoro::Task<> MenuPageController::runStartOver()
{
    // A failed abandon is reported and goes no further, so the page moves to "/home" either way.
    // Nothing after the wait touches a member.
    try {
        co_await OrderSession::abandon();
    } catch (...) {
        ErrorGuard::report(std::current_exception());
    }
    platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
}

void MenuPageController::recomputeOffer()
{
    // Replaced before the signal and the rebuild, as both rest on it. For example,
    // brandSearchShown is false for 6 brands and true for 7.
    m_offer = m_menu ? FilterOffer::of(m_menu->products()) : FilterOffer {};
    emit offerChanged();
    rebuildChips();
}

} // namespace corvanta
