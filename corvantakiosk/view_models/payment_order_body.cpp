// The order body that both placement roads post.
#include "corvantakiosk/view_models/payment_controller.h"

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/customisation_attributes.h"
#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "core_package/json/json.h"

#include <QSet>

#include <stdexcept>

namespace corvanta {

namespace cj = core::json;
using Json = core::json::Json;

namespace {

// A missing key and a key that holds JSON null count as the same thing here: no choice made. The
// pointer must be tested first, since it is null when the lookup found nothing.
bool present(const Json *value)
{
    return value && !value->is_null();
}

// The line's product id as the order's integer item id.
qint64 itemIdOf(const CartItem &line)
{
    // Blanks around the id are ignored, so " 42 " is read as 42. An id with a 0x prefix is refused
    // even if it parses, and the error then carries the text as the line holds it, blanks
    // included.
    const std::optional<qint64> id = cj::parseInteger(line.id.trimmed());
    if (!id || line.id.trimmed().startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        throw cj::JsonFormatError(QStringLiteral("product id"), line.id);
    return *id;
}

double priceOf(const CartItem &line)
{
    // A price that does not parse raises instead of counting as zero. The exception passes up
    // through the item list to _createOrderPayload, so one bad line stops the whole order body.
    const std::optional<double> price = cj::parseDecimal(line.flatPrice);
    if (!price)
        throw cj::JsonFormatError(QStringLiteral("price of ") + line.name, line.flatPrice);
    return *price;
}

// Writes one element of the item's variation list. The choice is handed over as Json rather than
// as text, so a caller can pass on a value straight from the customisation map.
void writeVariation(cj::JsonWriter &out, qint64 itemId, std::string_view group, const Json &name)
{
    out.beginObject();
    out.key("item_id");
    out.value(itemId);
    out.key("variation_name");
    out.value(group);
    out.key("name");
    out.value(name);
    out.endObject();
}

// Writes every choice the customer made as the elements of a list: the size, weight, crust,
// half-and-half and toppings first, then the box weight and every further attribute of the
// line's product (a spice level, a milk), by the attribute's own type name, in the order of
// the product's attributes.
void writeVariations(cj::JsonWriter &out, const Json &custom, const Json &attributes, qint64 itemId)
{
    const auto add = [&](std::string_view group, const Json &name) {
        writeVariation(out, itemId, group, name);
    };
    // These three are looked up by fixed keys and written under fixed labels, whatever the
    // product's attributes say. Their keys also stand in the set below, which keeps the attribute
    // loop from writing them a second time.
    for (const auto &[key, group] : {std::pair {"size", "Size"}, std::pair {"weight", "Weight"},
             std::pair {"crust", "Crust"}}) {
        if (const Json *value = cj::find(custom, key); present(value))
            add(group, *value);
    }
    // Whatever shape this value has, it becomes a single element holding its text form, and none
    // when that text is empty.
    if (const Json *half = cj::find(custom, "halfAndHalf"); present(half)) {
        if (const QString text = cj::textForm(*half); !text.isEmpty())
            add("Half & Half", cj::toJson(text));
    }
    // Each topping becomes its own element under the shared label, so two veg toppings give two
    // "Veg Topping" entries and add 2 to the item's variation count.
    for (const auto &[key, group] : {std::pair {"vegToppings", "Veg Topping"},
             std::pair {"nonVegToppings", "Non-Veg Topping"}}) {
        if (const Json *toppings = cj::find(custom, key); present(toppings)) {
            for (const Json &topping : cj::asList(*toppings, key))
                add(group, topping);
        }
    }

    // The keys written above, and those the map holds for other things than an attribute.
    static const QSet<QString> written {QStringLiteral("size"), QStringLiteral("weight"),
        QStringLiteral("crust"), QStringLiteral("vegToppings"), QStringLiteral("nonVegToppings"),
        QStringLiteral("boxWeight"), QStringLiteral("halfAndHalf"), QStringLiteral("halfHalf"),
        QStringLiteral("extras"), QStringLiteral("addons"), QStringLiteral("instruction"),
        QStringLiteral("totalPrice"), QStringLiteral("variation_id"),
        QStringLiteral("combo_groups"), QStringLiteral("price_by_choice"),
        QStringLiteral("boxWeightVariationId"), QStringLiteral("boxWeightDisplay"),
        QStringLiteral("unit"), QStringLiteral("unitType"), QStringLiteral("variant_quantity"),
        QStringLiteral("offerName"), QStringLiteral("isRewardItem")};
    if (const Json *box = cj::find(custom, "boxWeight"); present(box))
        add("Box Weight", *box);
    // The fixed choices are already written at this point, so a product without an attribute map
    // still sends them.
    if (!attributes.is_object())
        return;
    // Works on a copy because the static set is shared by all calls. Keys are added as the loop
    // goes, so when two attribute groups yield the same key only the first is considered.
    QSet<QString> seen = written;
    for (const auto &[group, options] : attributes.items()) {
        if (!options.is_array() || options.empty())
            continue;
        // The type name is taken from the options themselves, not from the key of the map. The key
        // derived from it finds the customer's choice, while the trimmed type name becomes the
        // label sent out.
        const QString type = customisation_attributes::typeOf(options);
        const QString key = customisation_attributes::keyOf(type);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const Json *chosen = cj::find(custom, cj::toUtf8(key));
        if (!present(chosen)
            || (chosen->is_string() && chosen->get_ref<const std::string &>().empty()))
            continue;
        const std::string name = cj::toUtf8(type.trimmed());
        // An attribute with several choices is flattened: a list of two gives two elements with
        // the same variation_name.
        if (chosen->is_array()) {
            for (const Json &element : *chosen)
                add(name, element);
        } else {
            add(name, *chosen);
        }
    }
}

} // namespace

// Builds the variation and extra lists in buffers of their own, then writes the item into the
// shared writer with both lists pasted in. The id and price are parsed first, so a line with a bad
// one raises before it has written anything.
void PaymentController::_orderItem(cj::JsonWriter &out, const CartItem &line, qint64 branch) const
{
    const qint64 itemId = itemIdOf(line);
    const double price = priceOf(line);
    // Customisations that are not an object are treated as an empty one. The empty object is
    // static so that the reference bound to it stays valid.
    static const Json noChoices = Json::object();
    const Json &custom = line.customizations.is_object() ? line.customizations : noChoices;
    const Json *variantQuantity = cj::find(custom, "variant_quantity");

    // The two lists are written first, for the item gives their lengths before them.
    std::string variationsText;
    std::string extrasText;
    cj::JsonWriter variations(variationsText);
    cj::JsonWriter extras(extrasText);
    variations.beginArray();
    extras.beginArray();
    if (!custom.empty()) {
        writeVariations(variations, custom, line.variations, itemId);
        // Only a real boolean true switches this on; the text "true" or the number 1 leaves it
        // off, and the extras then go out with just item_id and name.
        const bool byChoice = [&] {
            const Json *flag = cj::find(custom, "price_by_choice");
            return flag && flag->is_boolean() && flag->get<bool>();
        }();
        if (const Json *chosen = cj::find(custom, "extras"); present(chosen)) {
            const Json modifierGroups = m_cart->modifierGroupsForItem(line.id);
            for (const Json &element : cj::asList(*chosen, "extras")) {
                extras.beginObject();
                extras.key("item_id");
                extras.value(itemId);
                extras.key("name");
                extras.value(element);
                if (byChoice) {
                    // The chosen extra is matched by its text against the line's extras and the
                    // modifier groups. Without a match the element keeps only item_id and name.
                    const std::optional<Json> option = PriceByChoice::resolveSelectedOption(
                        cj::textForm(element), line.extras, modifierGroups);
                    if (option) {
                        if (const Json *id = cj::find(*option, "id"); present(id)) {
                            extras.key("id");
                            extras.value(*id);
                        }
                        // Once an option is found, price and extra_price are always written, as
                        // null when the option lacks them. The id and modifier_group_id are left
                        // out instead when missing or null.
                        const Json *optionPrice = cj::find(*option, "price");
                        extras.key("price");
                        extras.value(optionPrice ? *optionPrice : Json());
                        const Json *extraPrice = cj::find(*option, "extra_price");
                        extras.key("extra_price");
                        extras.value(extraPrice ? *extraPrice : Json());
                        if (const Json *group = cj::find(*option, "modifier_group_id");
                            present(group)) {
                            extras.key("modifier_group_id");
                            extras.value(*group);
                        }
                    }
                }
                extras.endObject();
            }
        }
        if (const Json *addons = cj::find(custom, "addons"); present(addons)) {
            for (const Json &addon : cj::asList(*addons, "addons")) {
                // Addons go into the same list as the extras. An object is named by
                // addon_item_name, or by name if that is missing or null; one without a name is
                // skipped and so does not count in item_extra_total.
                QString name;
                if (addon.is_object()) {
                    const Json *named = cj::find(addon, "addon_item_name");
                    if (!present(named))
                        named = cj::find(addon, "name");
                    name = present(named) ? cj::textForm(*named) : QString();
                } else {
                    name = cj::textForm(addon);
                }
                if (name.isEmpty())
                    continue;
                extras.beginObject();
                extras.key("item_id");
                extras.value(itemId);
                extras.key("name");
                extras.value(cj::toUtf8(name));
                extras.endObject();
            }
        }
    }
    // A line with a size and two veg toppings gives 3 here, and a line without customisations
    // gives 0 for both lists, which are then sent as [].
    const std::size_t variationCount = variations.elementCount();
    const std::size_t extraCount = extras.elementCount();
    variations.endArray();
    extras.endArray();

    out.beginObject();
    out.key("item_id");
    out.value(itemId);
    out.key("item_price");
    out.value(price);
    out.key("branch_id");
    out.value(branch);
    const Json *instruction = cj::find(custom, "instruction");
    out.key("instruction");
    out.value(cj::toUtf8(present(instruction) ? cj::textForm(*instruction) : QString()));
    out.key("quantity");
    // A variant quantity takes the place of the line's quantity here and is sent again as weight
    // below. The total price still uses the line's own quantity: with quantity 2, price 50 and
    // variant quantity 0.5, the item says quantity 0.5 and total_price 100.
    if (variantQuantity)
        out.value(*variantQuantity);
    else
        out.value(line.quantity);
    out.key("discount");
    out.value(0);
    out.key("total_price");
    out.value(double(line.quantity) * price);
    out.key("item_variation_total");
    out.value(variationCount);
    out.key("item_extra_total");
    out.value(extraCount);
    out.key("item_variations");
    // The buffer already holds finished JSON, so it is inserted as it is; writing it as a plain
    // value would turn the list into a quoted string. Its array must have been closed before this.
    out.rawValue(variationsText);
    out.key("item_extras");
    out.rawValue(extrasText);
    const Json *combos = cj::find(custom, "combo_groups");
    out.key("combo_groups");
    if (present(combos))
        out.value(*combos);
    else
        out.rawValue("[]");
    // Unlike combo_groups, which falls back to an empty list, this key is left out when there is
    // no variation.
    if (const Json *variationId = cj::find(custom, "variation_id"); present(variationId)) {
        out.key("item_variation_id");
        out.value(*variationId);
    }
    if (variantQuantity) {
        out.key("weight");
        out.value(*variantQuantity);
    }
    out.endObject();
}

// The branch is read once, so all lines of an order carry the same one. An empty cart yields [].
std::string PaymentController::_orderItems() const
{
    std::string text;
    cj::JsonWriter out(text);
    const qint64 branch = StoreInfoManager::branchId();
    out.beginArray();
    for (const CartItem &line : m_cart->items())
        _orderItem(out, line, branch);
    out.endArray();
    return text;
}

// Besides building the body this changes the cart, since it recalculates the packaging charge for
// the chosen order type.
Json PaymentController::_createOrderPayload()
{
    try {
        const QString phone = m_contact->mobileNumber().trimmed();
        ServiceSelectionController *selection = _serviceSelection();
        if (!selection)
            throw platform::RegistryError("ServiceSelectionController is not registered");
        const bool dineIn = selection->selectedService() == QStringLiteral("DINEIN");
        std::string items = _orderItems();
        Json offerData = _offerOrderData();
        // Must come before the totals are read, or the body would carry the packaging charge of an
        // earlier order type.
        m_cart->recalculatePackagingCharge(selection->orderTypeLabel());
        const CartMoney totals = _cartTotals();

        Json body = cj::objectWithRoom(32);
        body["branch_id"] = StoreInfoManager::branchId();
        body["device_id"] = StoreInfoManager::deviceId();
        body["delivery_charge"] = 0;
        body["packing_charges"] = totals.packagingCharge;
        body["delivery_time"] = nullptr;
        body["discount"] = totals.discountAmount;
        body["is_advance_order"] = 10;
        body["payment_method"] = 4;
        body["payment_status"] = 5;
        body["country_code"] = "+91";
        // The list goes in as a string value holding JSON text, not as a nested array.
        body["items"] = std::move(items);
        body["order_type"] = dineIn ? 20 : 10;
        body["source"] = 20;
        body["subtotal"] = totals.subtotal;
        // Tax is what the grand total adds to the subtotal: 210 over 200 gives 10. The round-off
        // below is signed: a payable 209.60 rounded to 210 gives 0.40, and 210.30 rounded to 210
        // gives -0.30. The total and rounded_total are sent as decimal text, the other amounts as
        // numbers.
        body["total_tax"] = totals.grandTotal - totals.subtotal;
        body["total"] = cj::toUtf8(cj::decimalText(totals.payable));
        body["round_off"] = totals.rounded - totals.payable;
        body["rounded_total"] = cj::toUtf8(cj::decimalText(totals.rounded));
        body["original_total"] = totals.grandTotal;
        body["cooking_instruction"] = cj::toUtf8(m_cart->cookingInstruction());
        if (!phone.isEmpty())
            body["phone_number"] = cj::toUtf8(phone);
        // Seat details need both dine-in and a chosen seat, so a seat left over in the selection
        // is not sent with another order type.
        if (dineIn && selection->hasSeat()) {
            body["seat_screen"] = cj::toUtf8(selection->seatScreen());
            body["seat_label"] = cj::toUtf8(selection->seatLabel());
            if (!selection->serveTiming().isEmpty())
                body["serve_timing"] = cj::toUtf8(selection->serveTiming());
        }
        // Offer ids and the offer discount are tested separately; either key can appear without
        // the other, and an empty list or a zero discount is left out.
        if (const Json *ids = cj::find(offerData, "applied_offer_ids");
            ids && ids->is_array() && !ids->empty())
            body["offer_ids"] = *ids;
        if (totals.offerDiscount > 0)
            body["total_offer_discount"] = totals.offerDiscount;
        return body;
    } catch (const std::exception &error) {
        // The failure is logged and raised again unchanged, so the caller never gets a partly
        // filled body.
        diag(QStringLiteral("Error creating order payload: ") + QString::fromUtf8(error.what()));
        throw;
    }
}

} // namespace corvanta
