#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QString>

#include <memory>
#include <optional>

namespace corvanta {

class CartController;

// What the configuration sheets ask of the cart: the quantity of a product already in it, a
// customised add at a unit price and a weighed add. The sheets take the one in force when they
// open; by default it is the registered cart controller.
class SheetCart
{
public:
    using Json = core::json::Json;
    virtual ~SheetCart() = default;

    virtual int itemQuantity(const QString &productId) const = 0;
    // A customised line at `unitPrice` (two-decimal text); an equal configuration already in
    // the cart grows by one.
    virtual void addWithCustomizations(
        const Product &product, const Json &customizations, const QString &unitPrice)
        = 0;
    // A weighed line of `weight` in the product's unit; with a fixed weight variant (a map of
    // "variant_weights") the line is that variant at its own price.
    virtual void addWeighed(
        const Product &product, double weight, const std::optional<Json> &variant)
        = 0;

    // The cart in force: the one installed, else the registered cart controller's (null when
    // none is registered).
    static std::shared_ptr<SheetCart> current();
    static void install(std::shared_ptr<SheetCart> cart);
    static std::shared_ptr<SheetCart> over(CartController *cart);
};

} // namespace corvanta
