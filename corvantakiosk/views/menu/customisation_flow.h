#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace corvanta {

// How the menu opens the configuration sheets of a product. Each opening makes a fresh state,
// shows its page over the screen and ends when the page closes.
class CustomisationFlow
{
public:
    using Json = core::json::Json;
    static constexpr const char *kSheetPage
        = "qrc:/qt/qml/Corvanta/views/menu/CustomizationSheet.qml";
    static constexpr const char *kComboPage
        = "qrc:/qt/qml/Corvanta/views/menu/ComboGroupSelectionSheet.qml";
    static constexpr const char *kWeightPage
        = "qrc:/qt/qml/Corvanta/views/menu/WeightProductPanel.qml";

    // The customisation sheet; it adds to the cart itself.
    static QCoro::Task<> openCustomizationSheet(Product product);
    // The weighed-product panel; it adds to the cart itself.
    static QCoro::Task<> openWeightPanel(Product product);

    // What the combo picker hands back: the chosen groups (the "combo_groups" of the line's
    // customisations) and the line's unit price, the picks' extras included.
    struct ComboPick
    {
        Json groups;
        QString unitPrice;
    };
    // The combo picker; none when it was closed without confirming.
    static QCoro::Task<std::optional<ComboPick>> openComboSheet(Product product);
};

} // namespace corvanta
