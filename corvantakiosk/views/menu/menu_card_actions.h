#pragma once

#include "corvantakiosk/views/menu/product_card_controller.h"

namespace corvanta {

// The card's steps wired to the registered cart and the menu in force. A plain add puts one
// unit on the product's plain line (a new line when it has none); the minus takes one unit off
// its plain line, else off its first line, and drops a line that reaches 0. Steps the menu does
// not own yet (the weight panel, the customisation and combo sheets, the stock refusal) only
// say what they would have done.
class MenuCardActions : public ProductCardActions
{
public:
    void addToCart(const Product &product) override;
    void addToCartWithCustomizations(
        const Product &product, const Json &customizations, const QString &unitPrice) override;
    void removeFromCart(const QString &itemId) override;
    void openWeightPanel(const Product &product) override;
    void openCustomizationSheet(const Product &product) override;
    QCoro::Task<std::optional<Json>> openComboSheet(const Product &product) override;
    void showInventoryError(const QString &productName, const Json &data) override;
    void clearSearch() override;

    // Makes these the card's actions.
    static void install();
};

} // namespace corvanta
