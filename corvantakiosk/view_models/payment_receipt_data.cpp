// The print run of a paid order: the receipt and kitchen-ticket data maps and the text helpers
// that feed them.
#include "corvantakiosk/view_models/payment_controller.h"

#include "corvantakiosk/models/store_info.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/display_order_number.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/view_models/device_controller.h"

#include "core_package/json/json.h"
#include "thermal_printing/receipt/receipt_data_helper.h"
#include "thermal_printing/storage/printer_storage.h"

#include <QByteArrayView>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <vector>

namespace corvanta {

namespace cj = core::json;
using Json = core::json::Json;

namespace {

// A JSON null counts as missing here, so fallbacks built on this check, such as quantity "1" or
// customer "Guest", apply to an absent key and to an explicit null alike. An empty text counts as
// present and does not trigger them.
bool present(const Json *value)
{
    return value && !value->is_null();
}

// The text of a value; the empty text when it is missing.
QString textAt(const Json *value)
{
    return present(value) ? cj::textForm(*value) : QString();
}

QString textAt(const Json &map, std::string_view key)
{
    return textAt(cj::find(map, key));
}

// The text of a value as UTF-8, as cj::toUtf8(textAt(...)) gives it; a text value that is valid
// UTF-8 without a byte-order mark is taken as it is, without the round trip.
std::string utf8At(const Json *value)
{
    if (value && value->is_string()) {
        const std::string &text = value->get_ref<const std::string &>();
        if (QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()
            && text.compare(0, 3, "\xEF\xBB\xBF") != 0)
            return text;
    }
    // Reached by everything the shortcut does not take: missing values give an empty text, numbers
    // their text form, and text with invalid UTF-8 or a byte-order mark goes through QString.
    return cj::toUtf8(textAt(value));
}

std::string utf8At(const Json &map, std::string_view key)
{
    return utf8At(cj::find(map, key));
}

// The shape shared by variations, extras and combo selections. The receipt adds a price to its
// extras afterwards; the kitchen ticket uses the entry with the name alone.
Json named(std::string name)
{
    Json entry = Json::object();
    entry["name"] = std::move(name);
    return entry;
}

// Keeps a missing value apart from an empty text: null or an absent key gives nullopt, while ""
// comes back as a value. orderNumberOf passes that difference on.
std::optional<QString> optionalTextAt(const Json &map, std::string_view key)
{
    const Json *value = cj::find(map, key);
    return present(value) ? std::optional<QString>(cj::textForm(*value)) : std::nullopt;
}

// A value as received: null when it is missing.
Json asReceived(const Json &map, std::string_view key)
{
    const Json *value = cj::find(map, key);
    return value ? *value : Json();
}

// Variations, extras, an item's tax_breakdown and the order items go through this check, so one
// element of another kind ends the whole map with an exception naming the list. Combo groups,
// selections and offers are skipped by their own loops instead.
const Json &requireMapElement(const Json &value, std::string_view list)
{
    if (!value.is_object())
        throw cj::JsonTypeError(QString::fromUtf8(list.data(), qsizetype(list.size())),
            QStringLiteral("map"), cj::kindName(value));
    return value;
}

// The elements of a list value; none for a missing value or another kind.
const Json &listAt(const Json &map, std::string_view key)
{
    // Static, because the function returns a reference: the empty list has to outlive the call. A
    // list that is found is returned as a reference into the map, so the map must stay alive and
    // unchanged while a caller loops over it.
    static const Json empty = Json::array();
    const Json *value = cj::find(map, key);
    return value && value->is_array() ? *value : empty;
}

double roundCents(double amount)
{
    // std::round takes halves away from zero: 2.625 becomes 262.5, then 263, then 2.63.
    return std::round(amount * 100.0) / 100.0;
}

// The number in a money text, whatever currency text surrounds it ("Rs 298.00", "AED 12.00",
// "₹ 1,299.00"): the run of digits, thousands commas and decimal point from its first digit,
// negative when a minus sign comes before that digit. None when the text holds no digit.
std::optional<double> amountIn(const QString &text)
{
    // Starting at the first digit also passes over the point in "Rs. 298.00", which would
    // otherwise join the number as ".298.00".
    qsizetype first = 0;
    while (first < text.size() && !text.at(first).isDigit())
        ++first;
    if (first == text.size())
        return std::nullopt;
    QString digits;
    if (text.left(first).contains(QLatin1Char('-')))
        digits.append(QLatin1Char('-'));
    // "AED 1,299.00 net" gives "1299.00": the comma is dropped and the space after the last digit
    // ends the run, so digits further on cannot join the amount.
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() || c == QLatin1Char('.'))
            digits.append(c);
        else if (c != QLatin1Char(','))
            break;
    }
    return cj::parseDecimal(digits);
}

// A total that is missing, holds no digit, or is zero or negative gives false. receiptDataMap
// drops such items, while kitchenDataMap keeps them unless an offer's free line already stands for
// them.
bool hasAmountAboveZero(const Json &item)
{
    const std::optional<double> number = amountIn(textAt(cj::find(item, "total_currency_price")));
    return number && *number > 0;
}

bool isOpenItem(const Json &item)
{
    const Json *flag = cj::find(item, "is_open_item");
    // The flag may come as true or as the number 1. A text such as "1" does not count.
    return flag && ((flag->is_boolean() && flag->get<bool>()) || *flag == Json(1));
}

bool isWeighed(const Json &item)
{
    return !textAt(item, "weight_info").isEmpty();
}

QString quantityText(const Json &item)
{
    // A missing or null quantity reads as one piece; a quantity that is present, zero included, is
    // shown as it came.
    const Json *quantity = cj::find(item, "quantity");
    return present(quantity) ? cj::textForm(*quantity) : QStringLiteral("1");
}

QString shortCodeOf(const Json &item)
{
    // The item name steps in only when the code is missing or null; an empty code stays empty.
    const Json *code = cj::find(item, "short_code");
    return present(code) ? cj::textForm(*code) : textAt(item, "item_name");
}

Json variationNames(const Json &item)
{
    Json names = Json::array();
    for (const Json &variation : listAt(item, "item_variations")) {
        const Json &map = requireMapElement(variation, "item_variations");
        // Lower-cased first so that "Custom_Price" is caught as well. These two groups are left
        // out of the printed names; the other variations keep their order.
        const QString group = textAt(map, "variation_name").toLower();
        if (group == QLatin1String("custom_price") || group == QLatin1String("custom_item_name"))
            continue;
        names.push_back(named(utf8At(map, "name")));
    }
    return names;
}

QStringList comboSelections(const Json &item)
{
    QStringList texts;
    for (const Json &group : listAt(item, "combo_groups")) {
        if (!group.is_object())
            continue;
        for (const Json &selection : listAt(group, "selections")) {
            if (!selection.is_object())
                continue;
            const QString name = textAt(selection, "item_name");
            if (name.isEmpty())
                continue;
            const QString variation = textAt(selection, "variation_name");
            // A selection "Cola" with variation "Large" reads "Cola (Large)"; without a variation
            // it is plain "Cola". The result is one flat list, so the group a selection came from
            // is no longer visible to the callers.
            texts << (variation.isEmpty()
                    ? name
                    : name + QStringLiteral(" (") + variation + QStringLiteral(")"));
        }
    }
    return texts;
}

Json receiptLine(const Json &item)
{
    const bool weighed = isWeighed(item);
    Json extras = Json::array();
    for (const Json &extra : listAt(item, "item_extras")) {
        const Json &map = requireMapElement(extra, "item_extras");
        Json entry = named(utf8At(map, "name"));
        entry["price"] = cj::toUtf8(PaymentController::_cleanCurrencyValue(textAt(map, "price")));
        extras.push_back(std::move(entry));
    }
    // Combo selections go after the item's own extras and in the same shape, so the receipt needs
    // no separate list for them. They carry a price of "0.00" because an extra entry has a price
    // field.
    for (const QString &selection : comboSelections(item)) {
        Json entry = named(cj::toUtf8(selection));
        entry["price"] = "0.00";
        extras.push_back(std::move(entry));
    }
    Json taxes = Json::array();
    for (const Json &tax : listAt(item, "tax_breakdown")) {
        const Json &map = requireMapElement(tax, "tax_breakdown");
        // Names and the formatted rate become text, while rate, amount and type keep the JSON kind
        // they arrived with, null when missing.
        Json entry = cj::objectWithRoom(5);
        entry["tax_name"] = utf8At(map, "tax_name");
        entry["tax_rate"] = asReceived(map, "tax_rate");
        entry["formatted_rate"] = utf8At(map, "formatted_rate");
        entry["tax_amount"] = asReceived(map, "tax_amount");
        entry["tax_type"] = asReceived(map, "tax_type");
        taxes.push_back(std::move(entry));
    }
    const QString instruction = textAt(item, "instruction");

    Json line = cj::objectWithRoom(13);
    line["quantity"] = cj::toUtf8(quantityText(item));
    line["item_name"] = utf8At(item, "item_name");
    line["short_code"] = cj::toUtf8(shortCodeOf(item));
    line["is_weight_product"] = weighed;
    line["is_free"] = false;
    // Weighed and open items show no variations on the receipt. The empty list keeps the field
    // present with the same kind as for other items.
    line["variations"] = weighed || isOpenItem(item) ? Json::array() : variationNames(item);
    line["extras"] = std::move(extras);
    // A weighed item has its weight in weight_info, so the same weight is taken out of the
    // instruction to keep it from appearing twice on the line.
    line["instruction"] = cj::toUtf8(
        weighed ? PaymentController::_stripWeightFromInstruction(instruction) : instruction);
    line["weight_info"] = utf8At(item, "weight_info");
    line["total_currency_price"] = cj::toUtf8(KioskReceiptFields::lineAmount(item));
    line["tax_breakdown"] = std::move(taxes);
    return line;
}

// The kitchen's version of receiptLine: the same quantity, names and combo selections, but without
// prices, taxes or a weight field.
Json kitchenLine(const Json &item)
{
    Json extras = Json::array();
    for (const Json &extra : listAt(item, "item_extras")) {
        const Json &map = requireMapElement(extra, "item_extras");
        extras.push_back(named(utf8At(map, "name")));
    }
    for (const QString &selection : comboSelections(item))
        extras.push_back(named(cj::toUtf8(selection)));
    Json line = cj::objectWithRoom(8);
    line["quantity"] = cj::toUtf8(quantityText(item));
    line["item_name"] = utf8At(item, "item_name");
    line["short_code"] = cj::toUtf8(shortCodeOf(item));
    line["is_free"] = false;
    // Unlike on the receipt, a weighed item keeps its variations here; open items drop them on
    // both.
    line["variations"] = isOpenItem(item) ? Json::array() : variationNames(item);
    line["extras"] = std::move(extras);
    // The instruction is not stripped of its weight here. The kitchen line has no weight_info
    // field, so removing the weight would take it off this line.
    line["instruction"] = utf8At(item, "instruction");
    return line;
}

// One free item of an applied offer, already reduced to text. Both printouts are built from this
// form, so quantity, name and offer text agree between the receipt and the kitchen ticket.
struct FreeItem
{
    QString quantity;
    QString name;
    QString offerInfo;
};

std::vector<FreeItem> freeItems(const Json &order)
{
    std::vector<FreeItem> items;
    for (const Json &offer : listAt(order, "applied_offers")) {
        if (!offer.is_object())
            continue;
        // The offer text comes from offer_details first, then from the offer itself, and is "FREE"
        // when both names are missing or empty, so offerInfo never ends up empty.
        QString offerInfo;
        if (const Json *details = cj::find(offer, "offer_details"); details && details->is_object())
            offerInfo = textAt(*details, "offer_name");
        if (offerInfo.isEmpty())
            offerInfo = textAt(offer, "offer_name");
        if (offerInfo.isEmpty())
            offerInfo = QStringLiteral("FREE");
        for (const Json &free : listAt(offer, "free_items")) {
            // An entry without a name would print as a blank line, so it is skipped, as are
            // elements that are no map.
            if (!free.is_object() || textAt(free, "item_name").isEmpty())
                continue;
            items.push_back({quantityText(free), textAt(free, "item_name"), offerInfo});
        }
    }
    return items;
}

// The free line's price is fixed at "0.00" and it has no tax_breakdown, whatever amounts the offer
// lists. The name doubles as the short code because FreeItem carries no code.
Json freeReceiptLine(const FreeItem &free)
{
    Json line = cj::objectWithRoom(11);
    line["quantity"] = cj::toUtf8(free.quantity);
    line["item_name"] = cj::toUtf8(free.name);
    line["short_code"] = cj::toUtf8(free.name);
    line["is_weight_product"] = false;
    line["is_free"] = true;
    line["offer_info"] = cj::toUtf8(free.offerInfo);
    line["variations"] = Json::array();
    line["extras"] = Json::array();
    line["instruction"] = "";
    line["weight_info"] = "";
    line["total_currency_price"] = "0.00";
    return line;
}

Json freeKitchenLine(const FreeItem &free)
{
    Json line = cj::objectWithRoom(8);
    line["quantity"] = cj::toUtf8(free.quantity);
    line["item_name"] = cj::toUtf8(free.name);
    line["short_code"] = cj::toUtf8(free.name);
    line["is_free"] = true;
    line["offer_info"] = cj::toUtf8(free.offerInfo);
    line["variations"] = Json::array();
    line["extras"] = Json::array();
    line["instruction"] = "";
    return line;
}

QString orderNumberOf(const Json &order)
{
    return displayOrderNumber(optionalTextAt(order, "local_order_number"),
        optionalTextAt(order, "order_serial_no"), optionalTextAt(order, "display_order_number"));
}

// Used for the receipt's tax_name and as the fallback for tax_group_name. An order without items,
// a first item that is no map, or a missing name gives "Tax".
QString firstItemTaxName(const Json &order)
{
    const Json &items = listAt(order, "order_items");
    if (items.empty() || !items.front().is_object())
        return QStringLiteral("Tax");
    const Json *name = cj::find(items.front(), "tax_name");
    return present(name) ? cj::textForm(*name) : QStringLiteral("Tax");
}

Json listedTaxEntry(const Json &tax)
{
    // Local copies, because _formatTaxRate takes pointers. A missing rate becomes a null here,
    // which _formatTaxRate treats as missing and turns into an empty text.
    const Json rate = asReceived(tax, "tax_rate");
    const Json type = asReceived(tax, "tax_type");
    const Json *shown = nullptr;
    // The first of these keys that holds a value supplies the shown amount, currency texts before
    // the bare amount. If none does, shown stays null, textAt gives an empty text and
    // _cleanCurrencyValue turns that into "0.00".
    for (const char *key : {"tax_currency_amount", "tax_amount_currency", "tax_amount"}) {
        if (const Json *value = cj::find(tax, key); present(value)) {
            shown = value;
            break;
        }
    }
    Json entry = cj::objectWithRoom(7);
    entry["tax_name"] = cj::toUtf8(textAt(tax, "tax_name"));
    entry["tax_rate"] = rate;
    entry["formatted_rate"] = cj::toUtf8(PaymentController::_formatTaxRate(&rate, &type));
    entry["tax_amount"] = asReceived(tax, "tax_amount");
    entry["tax_amount_formatted"]
        = cj::toUtf8(PaymentController::_cleanCurrencyValue(textAt(shown)));
    entry["tax_type"] = type;
    return entry;
}

} // namespace

// ---- text helpers -----------------------------------------------------------------------

QString PaymentController::_getOrderTypeText(const Json *value)
{
    if (!present(value))
        return QStringLiteral("Unknown");
    // The value is matched by its numeric code or by a word inside it, so 20, "20", "Dine-in" and
    // "Table 4" give "Dine In". The first test that fits wins, and text that fits none is returned
    // unchanged. receiptDataMap compares the result with "Delivery", so that spelling matters
    // beyond printing.
    const QString s = cj::textForm(*value);
    const QString l = s.toLower();
    if (s == QLatin1String("5") || l.contains(QLatin1String("deliver")))
        return QStringLiteral("Delivery");
    if (s == QLatin1String("10") || l.contains(QLatin1String("take")))
        return QStringLiteral("Takeaway");
    if (s == QLatin1String("15") || l.contains(QLatin1String("pos")))
        return QStringLiteral("POS");
    if (s == QLatin1String("20") || l.contains(QLatin1String("dine"))
        || l.contains(QLatin1String("table")))
        return QStringLiteral("Dine In");
    return s;
}

QString PaymentController::_getPaymentStatusText(const Json *value)
{
    // Anything that is no whole number, a missing status included, reads as pending.
    qint64 code = 10;
    // Whole numbers count in three forms: 5, "5" and 5.0 all read as PAID. A fraction such as 5.5,
    // or a word such as "paid", leaves the code at 10 and so reads as PENDING.
    if (value && cj::isInteger(*value))
        code = value->get<qint64>();
    else if (value && value->is_string())
        code = cj::parseInteger(cj::textOf(*value)).value_or(10);
    else if (value && value->is_number_float()
        && std::trunc(value->get<double>()) == value->get<double>())
        code = qint64(value->get<double>());
    switch (code) {
    case 5:
    case 20:
        return QStringLiteral("PAID");
    case 15:
        return QStringLiteral("FAILED");
    default:
        return QStringLiteral("PENDING");
    }
}

QString PaymentController::_formatTaxRate(const Json *rate, const Json *type)
{
    if (!present(rate))
        return QString();
    double number = 0.0;
    if (rate->is_number())
        number = rate->get<double>();
    else
        number = cj::parseDecimal(cj::textForm(*rate)).value_or(0.0);
    // A rate that is not finite is set to zero before it is turned into text.
    if (!std::isfinite(number))
        number = 0.0;
    QString text = cj::twoDecimals(number);
    static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
    // With two decimals 18 gives "18.00" and then "18", and 2.5 gives "2.50" and then "2.5". The
    // test for a point protects whole numbers: without a point, "100" would be cut to "1".
    if (text.contains(QLatin1Char('.')))
        text.remove(trailingZeros);
    // The percent sign depends on the type being an integer 10 or 1. A null type, another code or
    // a type sent as text leaves the bare number.
    if (type && cj::isInteger(*type)) {
        const qint64 code = type->get<qint64>();
        if (code == 10 || code == 1)
            text += QLatin1Char('%');
    }
    return text;
}

QString PaymentController::_formatDateTime(const Json *date, const Json *time)
{
    // Trimming removes the joining space when the date or the time is missing; with both missing
    // the result is empty.
    return (textAt(date) + QLatin1Char(' ') + textAt(time)).trimmed();
}

QString PaymentController::_extractTimeOnly(const Json *value)
{
    const QString text = textAt(value);
    // "18:45:30" becomes "18:45"; a text of five characters or fewer is kept whole.
    return text.size() <= 5 ? text : text.left(5);
}

QString PaymentController::_cleanCurrencyValue(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("0.00");
    QString kept;
    kept.reserve(text->size());
    // Turns "₹ 1,299.00" into "1299.00". A text made up of nothing but these characters ends up
    // empty and becomes "0.00", like a missing one.
    for (const QChar c : *text) {
        if (c == QChar(0x20B9) || c == QLatin1Char('$') || c == QChar(0x20AC) || c == QChar(0x00A3)
            || c == QLatin1Char(',') || c.isSpace())
            continue;
        kept.append(c);
    }
    if (kept.isEmpty())
        return QStringLiteral("0.00");
    // Another currency's text ("Rs", "AED") leaves the number alone, as the server wrote it.
    if (!cj::parseDecimal(kept) && amountIn(*text)) {
        qsizetype first = 0;
        // This loop needs no end check: amountIn found a digit in the text, and the filter above
        // removes no digits, so kept holds one too.
        while (!kept.at(first).isDigit())
            ++first;
        qsizetype end = first;
        while (end < kept.size() && (kept.at(end).isDigit() || kept.at(end) == QLatin1Char('.')))
            ++end;
        // The sign is looked for before the first digit, so "-Rs 1,299.00" is first "-Rs1299.00"
        // and then "-1299.00", even though currency text stands between the sign and the number.
        const bool negative = kept.left(first).contains(QLatin1Char('-'));
        return (negative ? QStringLiteral("-") : QString()) + kept.mid(first, end - first);
    }
    // Plain numbers arrive here, and so do texts without a digit: "Free" comes back as "Free", not
    // as "0.00".
    return kept;
}

QString PaymentController::_stripWeightFromInstruction(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression weightLabel(
        QStringLiteral("Weight:\\s*\\d+\\.?\\d*\\s*(kg|grams?|g|kilos?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression weightValue(
        QStringLiteral("\\d+\\.?\\d*\\s*(kg|grams?|g|kilos?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression weightWord(
        QStringLiteral("\\d+\\.?\\d*\\s*weight"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression edges(QStringLiteral("^[,\\-\\s]+|[,\\-\\s]+$"));
    QString result = text;
    // The labelled form has to go first. If weightValue ran before it, "Weight: 1.5 kg" would lose
    // its number and leave the word "Weight:" behind.
    result.remove(weightLabel);
    result.remove(weightValue);
    result.remove(weightWord);
    result = result.trimmed();
    // Removing a weight leaves its separator: "Weight: 1.5 kg, no onions" is ", no onions" by now,
    // and this makes it "no onions". Commas and hyphens inside the remaining text are untouched.
    result.remove(edges);
    return result.trimmed();
}

// ---- the maps ---------------------------------------------------------------------------

Json PaymentController::_taxBreakdown(const Json &order)
{
    // The three sources are tried in order and not mixed: a later one is used only if the earlier
    // ones gave nothing, so the same tax is not listed twice.
    Json entries = Json::array();
    const Json &items = listAt(order, "order_items");

    // 1. The first item's own tax list.
    if (!items.empty() && items.front().is_object()) {
        const Json &first = items.front();
        const Json *list = nullptr;
        for (const char *key : {"order_item_taxes", "item_taxes", "taxes"}) {
            // The first key that holds a value is taken even if that value is no list; then
            // entries stays empty and the order's own list is tried.
            if (const Json *value = cj::find(first, key); present(value)) {
                list = value;
                break;
            }
        }
        if (list && list->is_array()) {
            for (const Json &tax : *list) {
                if (tax.is_object())
                    entries.push_back(listedTaxEntry(tax));
            }
        }
    }
    if (!entries.empty())
        return entries;

    // 2. The order's own list.
    const Json &orderLevel = listAt(order, "tax_breakdown");
    // A list with elements settles the matter here, even if none of them is a map and the result
    // is empty. Step 3 runs only when the list is missing, empty or of another kind.
    if (!orderLevel.empty()) {
        for (const Json &tax : orderLevel) {
            if (tax.is_object())
                entries.push_back(listedTaxEntry(tax));
        }
        return entries;
    }

    // 3. The items' tax fields, summed per tax name and rate. A combined tax ("CGST + SGST")
    // is split evenly among its parts; the parts are whole paise, the last taking what is
    // left, so that they add up to the item's tax.
    struct Group
    {
        QString name;
        Json rate;
        Json type;
        double amount = 0.0;
    };
    // The vector keeps the taxes in the order in which they first appear; the map only finds a
    // group's position in it and would by itself sort them by key.
    std::vector<Group> groups;
    std::map<QString, std::size_t> index;
    const auto add = [&](const QString &name, const Json &rate, const Json &type, double amount) {
        // The separator character keeps name and rate apart in the key, so that "Tax 1" at rate 2
        // and "Tax " at rate 12 do not fall into one group.
        const QString key = name + QChar(0x1F) + cj::textForm(rate);
        const auto found = index.find(key);
        if (found != index.end()) {
            groups[found->second].amount += amount;
            return;
        }
        index.emplace(key, groups.size());
        groups.push_back({name, rate, type, amount});
    };
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        const QString name = textAt(item, "tax_name");
        const QString amountText = textAt(item, "tax_currency_amount");
        // An item needs both a tax name and an amount text to count; others add nothing to the
        // sums.
        if (name.isEmpty() || amountText.isEmpty())
            continue;
        QString digits;
        for (const QChar c : amountText) {
            if (c.isDigit() || c == QLatin1Char('.'))
                digits.append(c);
        }
        double amount = cj::parseDecimal(digits).value_or(0.0);
        if (!std::isfinite(amount))
            amount = 0.0;
        const Json type = asReceived(item, "tax_type");
        if (name.contains(QLatin1Char('+'))) {
            QStringList parts;
            // Empty pieces are dropped and spaces trimmed, so "CGST + SGST" and "CGST+SGST" give
            // the same part names and thus the same groups.
            for (const QString &part : name.split(QLatin1Char('+'))) {
                if (!part.trimmed().isEmpty())
                    parts << part.trimmed();
            }
            if (parts.size() < 2)
                continue;
            const Json *rateValue = cj::find(item, "tax_rate");
            double totalRate = 0.0;
            if (rateValue && rateValue->is_number())
                totalRate = rateValue->get<double>();
            else if (present(rateValue))
                totalRate = cj::parseDecimal(cj::textForm(*rateValue)).value_or(0.0);
            const double count = double(parts.size());
            // For a tax of 5.25 at rate 5 in two parts, the share is 2.625, rounded to 2.63. The
            // last part gets 5.25 - 2.63 = 2.62, and both parts are added at rate 2.5.
            const double share = roundCents(amount / count);
            double given = 0.0;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const bool last = i == parts.size() - 1;
                const double part = last ? roundCents(amount - given) : share;
                given += part;
                add(parts[i], Json(totalRate / count), type, part);
            }
        } else {
            add(name, asReceived(item, "tax_rate"), type, amount);
        }
    }
    for (const Group &group : groups) {
        // Rounded once more after summing, because adding doubles can leave tiny remainders. The
        // numeric and the formatted amount both come from this rounded value and so agree.
        const double amount = roundCents(group.amount);
        Json entry = cj::objectWithRoom(7);
        entry["tax_name"] = cj::toUtf8(group.name);
        entry["tax_rate"] = group.rate;
        entry["formatted_rate"] = cj::toUtf8(_formatTaxRate(&group.rate, &group.type));
        entry["tax_amount"] = amount;
        entry["tax_amount_formatted"] = cj::toUtf8(cj::twoDecimals(amount));
        entry["tax_type"] = group.type;
        entries.push_back(std::move(entry));
    }
    return entries;
}

Json PaymentController::receiptDataMap(
    const Json &order, const ReceiptContext &context, const Json &prepared)
{
    // A missing branch or user becomes an empty map, so the lookups below give empty texts, or
    // "Guest" for the name, without further checks.
    const Json branch = cj::mapIfMap(order, "branch").value_or(Json::object());
    const Json user = cj::mapIfMap(order, "user").value_or(Json::object());
    Json items = Json::array();
    for (const Json &item : listAt(order, "order_items")) {
        const Json &map = requireMapElement(item, "order_items");
        // Items without an amount above zero stay off the receipt. Free items come from the
        // applied offers instead and follow the paid lines.
        if (hasAmountAboveZero(map))
            items.push_back(receiptLine(map));
    }
    for (const FreeItem &free : freeItems(order))
        items.push_back(freeReceiptLine(free));
    const QString orderType = _getOrderTypeText(cj::find(order, "order_type"));
    const QString taxName = firstItemTaxName(order);
    const Json *groupName = cj::find(order, "tax_group_name");
    const Json packaging = KioskReceiptFields::packagingFields(order);
    const auto money = [&order](std::string_view key) {
        return cj::toUtf8(_cleanCurrencyValue(textAt(order, key)));
    };
    // The discount and offer fields were worked out beforehand by the caller and are copied as
    // they are; a key that is absent becomes an empty text.
    const auto preparedValue = [&prepared](const char *key) {
        const Json *value = cj::find(prepared, key);
        return value ? *value : Json("");
    };
    const Json *customer = cj::find(user, "name");

    Json map = cj::objectWithRoom(40);
    map["tenant_name"] = cj::toUtf8(context.tenantName);
    map["branch_name"] = cj::toUtf8(textAt(branch, "name"));
    map["branch_address"] = cj::toUtf8(textAt(branch, "address"));
    map["branch_phone"] = cj::toUtf8(textAt(branch, "phone"));
    map["logo_url"] = cj::toJson(context.logoUrl);
    map["food_license"] = cj::toUtf8(context.foodLicense);
    map["tax_registration"] = cj::toUtf8(context.taxRegistration);
    map["order_serial_no"] = cj::toUtf8(textAt(order, "order_serial_no"));
    map["order_number"] = cj::toUtf8(orderNumberOf(order));
    map["token_number"] = cj::toUtf8(textAt(order, "token"));
    map["order_source"] = cj::toUtf8(textAt(order, "source_text"));
    map["order_type"] = cj::toUtf8(orderType);
    map["seat_display"] = cj::toUtf8(textAt(order, "seat_display"));
    map["order_time"]
        = cj::toUtf8(_formatDateTime(cj::find(order, "order_date"), cj::find(order, "order_time")));
    map["customer_name"]
        = cj::toUtf8(present(customer) ? cj::textForm(*customer) : QStringLiteral("Guest"));
    map["customer_phone"] = cj::toUtf8(textAt(user, "phone"));
    map["delivery_address"] = "";
    map["cashier_name"] = "";
    map["items"] = std::move(items);
    map["subtotal"] = money("subtotal_currency_price");
    map["tax_name"] = cj::toUtf8(taxName);
    // Without a group name of its own, the order shows the first item's tax name, or "Tax" when
    // that is missing too.
    map["tax_group_name"] = cj::toUtf8(present(groupName) ? cj::textForm(*groupName) : taxName);
    map["tax"] = money("total_tax_currency_price");
    map["tax_breakdown"] = _taxBreakdown(order);
    map["delivery_fee"] = money("delivery_charge_currency_price");
    // A text flag: "yes" for a delivery order, empty otherwise. It depends on the order type and
    // not on whether a fee was charged.
    map["delivery_fee_show"] = orderType == QLatin1String("Delivery") ? "yes" : "";
    map["packaging_charge"] = packaging["packaging_charge"];
    map["packaging_charge_label"] = packaging["packaging_charge_label"];
    map["discount_label"] = preparedValue("discount_label");
    map["discount"] = preparedValue("discount");
    map["applied_offers"] = preparedValue("applied_offers");
    map["applied_offers_show"] = preparedValue("applied_offers_show");
    map["total"] = money("total_currency_price");
    map["round_off"] = money("round_off_currency_price");
    map["rounded_total"] = money("rounded_total_currency_price");
    map["payment_status"] = cj::toUtf8(_getPaymentStatusText(cj::find(order, "payment_status")));
    map["order_note"] = cj::toUtf8(textAt(order, "customer_note"));
    return map;
}

Json PaymentController::kitchenDataMap(const Json &order, const QString &tenantName)
{
    // The kitchen makes every item, whatever it costs: an item at zero (a choice priced at
    // nothing, a free item the server lists as an order item) is on the ticket too. A free
    // item that an applied offer also names is printed once, as the offer's free line.
    const std::vector<FreeItem> free = freeItems(order);
    // Marks which free lines already stand for an order item, so each one can absorb a single
    // item. With two zero-priced "Cola" items and one free "Cola" offer line, the first item is
    // dropped and the second is printed.
    std::vector<bool> printedAsFree(free.size(), false);
    Json items = Json::array();
    for (const Json &item : listAt(order, "order_items")) {
        const Json &map = requireMapElement(item, "order_items");
        if (!hasAmountAboveZero(map)) {
            const QString name = textAt(map, "item_name");
            bool matched = false;
            for (std::size_t i = 0; i < free.size() && !matched; ++i) {
                if (!printedAsFree[i] && free[i].name == name)
                    printedAsFree[i] = matched = true;
            }
            if (matched)
                continue;
        }
        items.push_back(kitchenLine(map));
    }
    // Free lines are added whether or not an order item matched them; the matching above only
    // removes the duplicate.
    for (const FreeItem &line : free)
        items.push_back(freeKitchenLine(line));
    Json map = cj::objectWithRoom(11);
    map["tenant_name"] = cj::toUtf8(tenantName);
    map["token_number"] = cj::toUtf8(textAt(order, "token"));
    map["order_serial_no"] = cj::toUtf8(textAt(order, "order_serial_no"));
    map["order_number"] = cj::toUtf8(orderNumberOf(order));
    map["order_type"] = cj::toUtf8(_getOrderTypeText(cj::find(order, "order_type")));
    map["seat_display"] = cj::toUtf8(textAt(order, "seat_display"));
    map["order_time"] = cj::toUtf8(_extractTimeOnly(cj::find(order, "order_time")));
    map["cooking_instruction"] = cj::toUtf8(textAt(order, "cooking_instruction"));
    map["order_note"] = cj::toUtf8(textAt(order, "customer_note"));
    map["items"] = std::move(items);
    return map;
}

// ---- the run ----------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> PaymentController::_brandLogo()
{
    // Whatever goes wrong here ends in nullopt, so a failed request or an odd reply costs the
    // receipt its logo but does not stop the print. No member is used after the await, so no check
    // for a destroyed controller is needed.
    try {
        auto pending = m_api->fetchBrandingSettings();
        const ApiResponse branding = co_await std::move(pending);
        if (!branding.success || !branding.data || !branding.data->is_object())
            co_return std::nullopt;
        const Json *assets = cj::find(*branding.data, "brand_assets");
        if (!assets || !assets->is_object())
            co_return std::nullopt;
        const Json *logo = cj::find(*assets, "primary_logo");
        if (!logo || !logo->is_string())
            co_return std::nullopt;
        co_return cj::textOf(*logo);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Branding unavailable for the receipt: ")
            + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
}

QString PaymentController::_tenantName() const
{
    // The name held by StoreInfoManager comes first, then the device's store record, then
    // "Restaurant". An exception while reading the record is logged and leads to the last
    // fallback.
    if (const QString name = StoreInfoManager::tenantName(); !name.isEmpty())
        return name;
    try {
        if (m_device) {
            if (const std::optional<StoreInfo> store = m_device->getStoreInfo())
                return store->tenantName;
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("Stored store record unreadable: ") + QString::fromUtf8(error.what()));
    }
    return QStringLiteral("Restaurant");
}

QCoro::Task<> PaymentController::_printOrderReceipt(Json orderData)
{
    // The controller may be destroyed while this coroutine is suspended. The guard is tested after
    // an await before members are used again; any new await that is followed by member access
    // needs the same test.
    QPointer<PaymentController> self(this);
    try {
        // The stored payload is read before the first await below, so the order is completed from
        // the payload held when the run starts.
        Json order
            = KioskReceiptFields::completeFromPayload(std::move(orderData), m_lastOrderPayload);

        // Saved printers are loaded only when none is connected, so an existing connection list is
        // left alone.
        if (m_printerProvider->connectedPrinters().isEmpty()) {
            const std::shared_ptr<thermal_printing::PrinterStorage> storage
                = co_await thermal_printing::PrinterStorage::create();
            if (!self)
                co_return;
            const QList<thermal_printing::ThermalPrinter> saved = storage->getConnectedPrinters();
            if (!saved.isEmpty())
                m_printerProvider->appendConnectedPrinters(saved);
        }
        // Checked again because the storage may have held no printers either. This ends the run
        // normally, without an exception, so the caller cannot tell it from a finished print.
        if (m_printerProvider->connectedPrinters().isEmpty()) {
            diag(QStringLiteral("No printer connected; the order is not printed"));
            co_return;
        }

        ReceiptContext context;
        context.logoUrl = co_await _brandLogo();
        if (!self)
            co_return;
        context.tenantName = _tenantName();
        context.foodLicense = StoreInfoManager::foodLicenseNumber();
        context.taxRegistration = StoreInfoManager::taxRegNumber();

        const Json *offers = cj::find(order, "applied_offers");
        const bool noOffers
            = !offers || offers->is_null() || (offers->is_array() && offers->empty());
        // The order's own offers win. Cart discounts stand in only when the field is missing, null
        // or an empty list, and they have no free_items, so they add no free lines.
        if (noOffers) {
            try {
                Json applied = Json::array();
                for (const Json &discount : _cartOfferDiscounts()) {
                    const Json name = asReceived(discount, "offerName");
                    applied.push_back(Json {{"offer_name", name},
                        {"discount_amount", asReceived(discount, "amount")},
                        {"offer_details", Json {{"offer_name", name}}}});
                }
                // The list is built aside and stored only once complete, so an exception midway
                // leaves the order as it was and printing goes on without the cart's offers.
                if (!applied.empty())
                    order["applied_offers"] = std::move(applied);
            } catch (const std::exception &error) {
                diag(QStringLiteral("Cart offers unavailable for the receipt: ")
                    + QString::fromUtf8(error.what()));
            }
        }

        const Json *currency = cj::find(order, "currency_symbol");
        const QString currencyText
            = present(currency) ? cj::textForm(*currency) : QStringLiteral("$");
        // Has to follow the step above, which may have added applied_offers to the order passed in
        // here. Its result supplies the discount and offer fields of receiptDataMap.
        const Json prepared
            = thermal_printing::ReceiptDataHelper::preparedFields(order, currencyText);
        const Json receipt = receiptDataMap(order, context, prepared);

        auto printing = m_printerProvider->printOrderReceipt(receipt);
        const thermal_printing::PrintResult printed = co_await std::move(printing);
        if (!self)
            co_return;
        diag(QStringLiteral("Receipt: ") + printed.toString());
        // The kitchen ticket waits for the receipt's result but does not depend on it: a failed
        // result is logged and the ticket is still sent. After the ticket no member is used, so
        // the guard is not tested again.
        if (m_printerProvider->kotPrintEnabled()) {
            const Json kitchen = kitchenDataMap(order, context.tenantName);
            auto ticket = m_printerProvider->printKitchenReceipt(kitchen);
            const thermal_printing::PrintResult kot = co_await std::move(ticket);
            diag(QStringLiteral("Kitchen ticket: ") + kot.toString());
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error printing the order: ") + QString::fromUtf8(error.what()));
        // Logged and passed on, so the code awaiting this task also learns of the failure.
        throw;
    }
}

} // namespace corvanta
