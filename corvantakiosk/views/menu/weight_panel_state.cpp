/*
 * Runs the weighed-product panel: it lists the fixed weight variants as tiles, remembers the one
 * tapped and adds it to the cart. A tap copies the variant's weight and price into the state and
 * rebuilds the tiles, and the add buttons work from that state. finish adds directly, while
 * addToCart goes through a coroutine that may wait for a stock check. During that check m_busy
 * blocks taps and further adds, so the weight checked is the weight added.
 */
#include "corvantakiosk/views/menu/weight_panel_state.h"

#include "corvantakiosk/services/item_stock_check.h"

#include "corvantakiosk/services/offers_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/views/menu/inventory_error_view.h"
#include "corvantakiosk/views/menu/sheet_cart.h"
#include "corvantakiosk/views/menu/sheet_values.h"
#include "platform/navigation/notices.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <cmath>

namespace corvanta {

using core::json::Json;
using namespace sheetvalues;

WeightPanelState::WeightPanelState(
    Product product, std::shared_ptr<SheetCart> cart, QString currency, QObject *parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_cart(std::move(cart))
    , m_currency(std::move(currency))
{
    try {
        if (m_product.hasFixedWeightVariants()) {
            const Json variants = m_product.variantWeights();
            if (variants.is_array()) {
                // An entry that is no map becomes an empty one instead of being dropped, so tile
                // numbers keep matching the positions in the product's list.
                for (const Json &variant : variants)
                    m_variants.push_back(variant.is_object() ? variant : Json::object());
            }
        }
    } catch (const std::exception &) {
        // Discards variants already copied when reading fails, which leaves the panel with no
        // tiles and counterOnly true.
        m_variants = Json::array();
    }
    rebuild();
}

WeightPanelState::~WeightPanelState()
{
    *m_alive = false;
}

QString WeightPanelState::pictureUrl() const
{
    if (!m_product.thumb.isEmpty())
        return m_product.thumb;
    const QUrl packaged = appAssetUrl(QStringLiteral("images/placeholder.png"));
    return packaged.isEmpty() ? QStringLiteral("assets/images/placeholder.png")
                              : packaged.toString();
}

// The match is case-sensitive and finds the unit inside a longer name; "kg" is tried before "lt",
// and anything else is shown as "unit".
QString WeightPanelState::_getUnitText() const
{
    const QString name = m_product.unitTypeName;
    if (name.isEmpty())
        return QStringLiteral("unit");
    if (name.contains(QLatin1String("kg")))
        return QStringLiteral("kg");
    if (name.contains(QLatin1String("lt")))
        return QStringLiteral("lt");
    return QStringLiteral("unit");
}

QString WeightPanelState::unitPriceText() const
{
    return tr("%1 per %2").arg(unitPrice(), _getUnitText());
}

QString WeightPanelState::unitPrice() const
{
    return money(m_currency, m_product.price());
}

QString WeightPanelState::weightText() const
{
    QString text = core::json::decimalText(m_selectedWeight);
    return text + QLatin1Char(' ') + _getUnitText();
}

QString WeightPanelState::totalText() const
{
    return money(m_currency, m_selectedPrice);
}

QString WeightPanelState::buttonText() const
{
    return tr("Add to Cart - ") + totalText();
}

void WeightPanelState::rebuild()
{
    QList<SheetRow> rows;
    for (std::size_t i = 0; i < m_variants.size(); ++i) {
        const Json &variant = m_variants.at(i);
        SheetRow row;
        row.kind = QStringLiteral("tile");
        row.key = QStringLiteral("tile:%1").arg(i);
        row.title = textAt(variant, "variation_name");
        row.subtitle = textAt(variant, "weight_display");
        row.priceLabel = money(m_currency, numberAt(variant, "price"));
        // Selection is matched by weight, not by m_chosen. Both sides come from the same numberAt
        // reading, so the exact comparison of doubles holds for the tapped tile.
        row.selected = numberAt(variant, "weight_quantity") == m_selectedWeight;
        rows.append(row);
    }
    m_tiles.setRows(std::move(rows));
    // Also refreshes the weight, total and button texts, which depend on the selection just shown.
    emit changed();
}

void WeightPanelState::tap(int tile)
{
    // The negative test must come first, because a negative number cast to size_t would turn into
    // a huge one.
    if (tile < 0 || std::size_t(tile) >= m_variants.size() || m_busy)
        return;
    const Json &variant = m_variants.at(tile);
    m_selectedWeight = numberAt(variant, "weight_quantity");
    m_selectedPrice = numberAt(variant, "price");
    m_chosen = tile;
    rebuild();
}

void WeightPanelState::addNow()
{
    if (m_cart) {
        std::optional<Json> variant;
        // m_chosen stays a valid position because m_variants is filled in the constructor and not
        // changed afterwards.
        if (m_chosen)
            variant = m_variants.at(*m_chosen);
        m_cart->addWeighed(m_product, m_selectedWeight, variant);
    }
    emit finished();
}

void WeightPanelState::finish()
{
    if (m_busy)
        return;
    if (m_selectedWeight > 0) {
        addNow();
        return;
    }
    platform::Notices::instance().showNotice(
        platform::Notices::Kind::Error, QString(), tr("Please enter a valid weight"));
}

void WeightPanelState::addToCart()
{
    // Drops the finished tasks on each press so the list does not grow, and keeps holding those
    // still waiting.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(),
                      [](const QCoro::Task<> &task) { return task.isReady(); }),
        m_tasks.end());
    m_tasks.push_back(_checkWeightItemWithOffers());
}

QCoro::Task<> WeightPanelState::_checkWeightItemWithOffers()
{
    if (m_busy)
        co_return;
    // Written as a negation so that NaN is refused along with zero and negative weights.
    if (!(m_selectedWeight > 0)) {
        platform::Notices::instance().showNotice(
            platform::Notices::Kind::Error, QString(), tr("Please enter a valid weight"));
        co_return;
    }
    // Without stock tracking there is nothing to ask, so the line is added at once and m_busy is
    // never set.
    if (m_product.trackInventory == false) {
        addNow();
        co_return;
    }
    // A copy held by the coroutine, since m_alive itself is gone once the panel is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    // A weight beyond any whole quantity cannot be asked about.
    const double wholeWeight = std::ceil(m_selectedWeight);
    // The check takes whole quantities, so the weight is rounded up: 0.25 asks for 1 and 1.5 for
    // 2. The limit keeps the cast to qint64 below in range, and the negation also stops NaN.
    if (!(wholeWeight < 1e12)) {
        co_await InventoryErrorView::show(m_product.name,
            ItemStockChecks::failedCheck(tr("Unable to check item availability")), false);
        co_return;
    }
    m_busy = true;
    emit changed();
    ItemStockChecks::Request request;
    request.productId = m_product.id;
    request.extra = qint64(wholeWeight);
    // Captures its own copies of the cart and the id, so it does not depend on the panel still
    // being open.
    request.inCart = [cart = m_cart, id = m_product.id] {
        return cart ? cart->itemQuantity(id) : 0;
    };
    request.add = [this, alive] {
        if (*alive)
            addNow();
    };
    const ItemStockChecks::Outcome outcome
        = co_await ItemStockChecks::instance().check(std::move(request));
    // The panel may have been closed during the wait, so this must precede any use of a member.
    if (!*alive)
        co_return;
    m_busy = false;
    emit changed();
    if (outcome.added)
        co_return;
    // Refers into `outcome`, which lives in the coroutine's frame and so lasts until the error
    // view is done.
    const Json &data = outcome.data;
    co_await InventoryErrorView::show(m_product.name, data, false);
}

} // namespace corvanta
