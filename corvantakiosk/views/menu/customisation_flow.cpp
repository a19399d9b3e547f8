/*
 * Opens one of three product sheets and stays suspended until its page closes. Each opener builds
 * a new state, owns it in its coroutine frame and lends a plain pointer to showWith, which hands
 * it to the page as the "sheet" property and closes the dialog when the state emits finished. The
 * customisation and weight openers return nothing, while the combo opener reads its answer from
 * the state once the page has gone.
 */
#include "corvantakiosk/views/menu/customisation_flow.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/order_type.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/menu/combo_sheet_state.h"
#include "corvantakiosk/views/menu/customization_sheet_state.h"
#include "corvantakiosk/views/menu/sheet_cart.h"
#include "corvantakiosk/views/menu/weight_panel_state.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include "core_package/json/text_form.h"

#include <QUrl>

#include <memory>

namespace corvanta {

namespace {

// Shows `page` with `state`, closing it when the state says it is done.
template<typename State>
QCoro::Task<QVariant> showWith(
    State *state, const char *page, bool dismissible, bool bottomSheet = false)
{
    auto &notices = platform::Notices::instance();
    QVariantMap properties;
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue<QObject *>(state));
    QCoro::Task<QVariant> shown = bottomSheet
        ? notices.showBottomSheet(QUrl(QString::fromLatin1(page)), properties)
        : notices.showDialog(QUrl(QString::fromLatin1(page)), properties, dismissible);
    // QCoro tasks start running when called, so the page has been requested before the open ids
    // are read, and the last id is taken as this page's. With an empty list no closing connection
    // is made.
    const QList<int> open = notices.openDialogIds();
    if (!open.isEmpty()) {
        const int id = open.last();
        QObject::connect(state, &State::finished, state,
            [id] { platform::Notices::instance().closeDialog(id, QStringLiteral("done")); });
    }
    co_return co_await std::move(shown);
}

} // namespace

QCoro::Task<> CustomisationFlow::openCustomizationSheet(Product product)
{
    auto state = std::make_unique<CustomizationSheetState>(
        std::move(product), CustomizationSheetState::runningContext());
    co_await showWith(state.get(), kSheetPage, true);
}

QCoro::Task<> CustomisationFlow::openWeightPanel(Product product)
{
    auto state = std::make_unique<WeightPanelState>(
        std::move(product), SheetCart::current(), AppConfig::currencySymbol());
    co_await showWith(state.get(), kWeightPage, false);
}

QCoro::Task<std::optional<CustomisationFlow::ComboPick>> CustomisationFlow::openComboSheet(
    Product product)
{
    auto *selection = platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>();
    // The price is read here because the product is moved into the state below. Without a
    // selection controller the plain price is used.
    const double base = selection
        ? product.getEffectivePrice(OrderType::fromServiceType(selection->serviceType()))
        : product.price();
    auto state
        = std::make_unique<ComboSheetState>(std::move(product), base, AppConfig::currencySymbol());
    // Closing the page does not tell how it ended: only the confirmed signal sets this flag, and
    // without it the caller gets nullopt.
    bool confirmed = false;
    QObject::connect(
        state.get(), &ComboSheetState::confirmed, state.get(), [&confirmed] { confirmed = true; });
    co_await showWith(state.get(), kComboPage, true, true);
    if (!confirmed)
        co_return std::nullopt;
    co_return ComboPick {state->result(), core::json::twoDecimals(state->unitPrice())};
}

} // namespace corvanta
