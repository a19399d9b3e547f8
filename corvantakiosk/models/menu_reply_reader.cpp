/*
 * Reads menu replies straight from their bytes with simdjson's on-demand parser, without a JSON
 * tree of the whole reply. readReply walks the top map and hands "data" and "meta" to a visitor,
 * which passes each item map to readProduct, itemKey or readCategory. Parsing only moves forward,
 * so a value's start is noted before it is read, and a value nobody keeps is still run through
 * check. Whatever the reader leaves to the tree raises Declined, which the public methods turn
 * into an empty optional. State holds the sharing tables, which last across replies, and the
 * document being walked.
 */
#include "corvantakiosk/models/menu_reply_reader.h"

#include "corvantakiosk/models/item_attribute.h"
#include "corvantakiosk/models/product_fields.h"
#include "corvantakiosk/models/sub_category_info.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"
#include "core_package/json/text_table.h"
#include "kioskjson/simd_parse.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace od = simdjson::ondemand;
using core::json::Json;
using core::json::LazyJson;
using core::json::LazyShape;
using core::json::OptionalLazyJson;

namespace {

// Raised inside the reader when the reply holds something it leaves to the JSON tree.
struct Declined
{
};

// Unwinds from any depth of the walk to the public method that started it; marked noreturn so that
// functions with a result may end in it.
[[noreturn]] void decline()
{
    throw Declined {};
}

// Unwraps a simdjson result or declines. On-demand parsing finds an error only on reaching it, so
// a step can fail after many items were already read.
template<typename T>
T take(simdjson::simdjson_result<T> &&result)
{
    T value;
    if (std::move(result).get(value))
        decline();
    return value;
}

// ---- Interning -----------------------------------------------------------------------------

template<typename V>
using TextTable = core::json::TextTable<V>;

} // namespace

// What the helpers share during a walk. The tables live as long as the reader, so texts met on one
// page are reused on the next.
struct MenuReplyReader::State
{
    // Set by readReply for the length of its walk and null otherwise; spanTo needs it to ask where
    // the parser stands.
    od::document *document = nullptr;
    core::json::TextInterning texts;
    TextTable<QString> numberTexts; // text forms, by the number as written
    TextTable<LazyJson> nested; // kept JSON texts that repeat (tax groups)
    // Maps each attribute text to the copy first met, whose storage later equal texts then share.
    QHash<QString, QString> attributeTexts;
};

namespace {

using State = MenuReplyReader::State;

// ---- Checking what the tree would have checked --------------------------------------------

// simdjson leaves control characters inside strings alone; JSON does not allow them. `p` points
// just past the opening quote. The text between the quotes as written, and whether it holds an
// escape.
struct StringBody
{
    // A view into the reply's own bytes, without the quotes; it lasts no longer than they do.
    std::string_view written;
    bool escaped = false;
};

// Scans up to the first quote that is not escaped. There is no length to stop at, so `p` must
// point into a string the parser has already found to be closed. For a\"b followed by a quote the
// body is the four characters a\"b, with `escaped` set.
StringBody checkStringBody(const char *p)
{
    const char *begin = p;
    bool escaped = false;
    for (;; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            return {std::string_view(begin, std::size_t(p - begin)), escaped};
        if (c == '\\') {
            escaped = true;
            ++p;
        } else if (c < 0x20) {
            decline();
        }
    }
}

// A key or a text: as written when it holds no escape (the document's bytes are checked
// UTF-8), else unescaped by the parser.
std::string_view keyOf(od::field &field)
{
    // The raw key has to be looked at while the field still stands on it, so callers take the key
    // before the field's value.
    const StringBody body = checkStringBody(field.key().raw());
    if (!body.escaped)
        return body.written;
    return take(field.unescaped_key());
}

// The text behind a string value. The view borrows the reply's bytes or the parser's buffer, so
// callers copy what they keep. The value must be known to be a string, as the scan starts one byte
// past its opening quote.
std::string_view stringOf(od::value &value)
{
    const StringBody body = checkStringBody(value.raw_json_token().data() + 1);
    if (!body.escaped) {
        // The result is not needed, but the call moves the parser past the string; the scan above
        // only looked at the bytes.
        take(value.get_raw_json_string());
        return body.written;
    }
    return take(value.get_string());
}

// The number as the tree holds it: an integer when written without fraction or exponent
// (unsigned when not negative), else a decimal.
Json numberOf(od::value &value)
{
    // The raw token can run on past the number into blanks, which is why the loop below also stops
    // at the first character that is neither digit nor minus. "12 " is an integer, while "1e3" and
    // "12.0" are decimals.
    const std::string_view token = value.raw_json_token();
    bool decimal = false;
    for (const char c : token) {
        if (c == '.' || c == 'e' || c == 'E') {
            decimal = true;
            break;
        }
        if (c != '-' && (c < '0' || c > '9'))
            break;
    }
    if (decimal)
        return take(value.get_double());
    // The sign picks the integer type: -5 is read as signed and 5 as unsigned. A number too large
    // for its type makes the parser fail, and the reply is declined.
    if (!token.empty() && token.front() == '-')
        return std::int64_t(take(value.get_int64()));
    return std::uint64_t(take(value.get_uint64()));
}

od::json_type typeOf(od::value &value)
{
    return take(value.type());
}

// Nesting below an item's members: the reply map, its "data" list and the item. The walks below
// count from there and leave anything deeper than the shared limit to the tree (whose reading
// refuses it), so that no text can run them out of stack.
constexpr std::size_t itemDepth = 3;

// Counts one more level. Callers pass their own by-value copy of the depth, so sibling lists do
// not add up: from itemDepth, a list inside an item is level 4 and each map in that list is level
// 5.
void enter(std::size_t &depth)
{
    if (++depth > core::json::jsonMaxDepth)
        decline();
}

// The whole value as the tree holds it: maps keep the first place of a key given twice and its
// last value.
Json treeOf(od::value value, std::size_t depth = itemDepth)
{
    switch (typeOf(value)) {
    case od::json_type::object: {
        enter(depth);
        Json map = Json::object();
        // The parser does not go back, so members are read in the order written, the key before
        // its value.
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            const std::string_view key = keyOf(field);
            map[std::string(key)] = treeOf(field.value(), depth);
        }
        return map;
    }
    case od::json_type::array: {
        enter(depth);
        Json list = Json::array();
        for (auto element : take(value.get_array()))
            list.push_back(treeOf(take(std::move(element)), depth));
        return list;
    }
    case od::json_type::string:
        return Json(std::string(stringOf(value)));
    case od::json_type::number:
        return numberOf(value);
    case od::json_type::boolean:
        return Json(take(value.get_bool()));
    case od::json_type::null:
        // The type is judged from the first character alone, so a misspelt null gets this far and
        // is caught only by reading it.
        if (!take(value.is_null()))
            decline();
        return Json();
    }
    decline();
}

// Reads the value through, checking it as the tree would.
void check(od::value value, std::size_t depth = itemDepth)
{
    switch (typeOf(value)) {
    case od::json_type::object:
        enter(depth);
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            // Called for its checks on the key; the text itself is dropped.
            keyOf(field);
            check(field.value(), depth);
        }
        return;
    case od::json_type::array:
        enter(depth);
        for (auto element : take(value.get_array()))
            check(take(std::move(element)), depth);
        return;
    case od::json_type::string:
        stringOf(value);
        return;
    case od::json_type::number:
        numberOf(value);
        return;
    case od::json_type::boolean:
        take(value.get_bool());
        return;
    case od::json_type::null:
        if (!take(value.is_null()))
            decline();
        return;
    }
    decline();
}

// The end of the value just read through: where the next token starts, less the blanks before.
std::string_view spanTo(State &state, const char *start)
{
    // Valid only straight after the value was read to its end. For "[1, 2] ," the parser stands at
    // the comma, the blank before it is cut off, and "[1, 2]" remains.
    const char *end = take(state.document->current_location());
    while (end > start && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r' || end[-1] == '\t'))
        --end;
    return std::string_view(start, std::size_t(end - start));
}

// A list or map, checked and kept as its JSON text.
std::string_view checkedText(State &state, od::value value)
{
    // Taken before check, which moves the parser past the value; afterwards its start can no
    // longer be asked for.
    const char *start = value.raw_json_token().data();
    check(value);
    return spanTo(state, start);
}

LazyJson keptText(State &state, od::value value, LazyShape shape = LazyShape::AsWritten)
{
    // The bytes are copied into a new QByteArray, so the record does not depend on the reply's
    // buffer once the walk is over.
    const std::string_view text = checkedText(state, value);
    return LazyJson::fromText(QByteArray(text.data(), qsizetype(text.size())), shape);
}

// The same for texts that repeat across a menu: one node for each distinct text.
LazyJson sharedText(State &state, od::value value)
{
    // The text is checked even when its twin is already in the table, since its end is known only
    // after reading it through. The lookup compares bytes, so two equal maps with different
    // spacing get a node each.
    const std::string_view text = checkedText(state, value);
    const auto found = state.nested.find(text);
    if (found != state.nested.end())
        return found->second;
    LazyJson kept = LazyJson::fromText(QByteArray(text.data(), qsizetype(text.size())));
    state.nested.emplace(std::string(text), kept);
    return kept;
}

// For texts that recur from item to item, such as a status or a price; equal input gives a string
// from the shared table.
QString sharedString(State &state, std::string_view utf8)
{
    return state.texts.text(utf8);
}

// For texts that are mostly one of a kind, such as ids and descriptions, where a table entry would
// seldom be used twice.
QString plainString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// ---- Members by kind -----------------------------------------------------------------------

// The value's text form (text_form.h) for a scalar; a list or a map is left to the tree.
QString textFormOf(State &state, od::value value, bool shared)
{
    switch (typeOf(value)) {
    case od::json_type::string: {
        const std::string_view text = stringOf(value);
        return shared ? sharedString(state, text) : plainString(text);
    }
    case od::json_type::number: {
        std::string_view token = value.raw_json_token();
        // Parsed before the table is asked, because parsing both checks the number and moves the
        // document past it.
        const Json number = numberOf(value);
        std::size_t length = 0;
        // Cuts the token at the first blank, comma or closing bracket, so that "120 " and "120"
        // share one entry. The key is the spelling, not the value: 120.5 and 120.50 are stored
        // separately.
        while (length < token.size() && token[length] != ' ' && token[length] != '\t'
            && token[length] != '\n' && token[length] != '\r' && token[length] != ','
            && token[length] != '}' && token[length] != ']')
            ++length;
        token = token.substr(0, length);
        if (!shared)
            return core::json::textForm(number);
        const auto found = state.numberTexts.find(token);
        if (found != state.numberTexts.end())
            return found->second;
        QString text = core::json::textForm(number);
        state.numberTexts.emplace(std::string(token), text);
        return text;
    }
    case od::json_type::boolean:
        return take(value.get_bool()) ? QStringLiteral("true") : QStringLiteral("false");
    // Null ends up here as well as lists and maps, so callers sort it out first.
    default:
        decline();
    }
}

// A text member (null already passed over): anything but a text is left to the tree.
QString textOf(State &state, od::value value, bool shared)
{
    if (typeOf(value) != od::json_type::string)
        decline();
    const std::string_view text = stringOf(value);
    return shared ? sharedString(state, text) : plainString(text);
}

// Looks at the type without consuming the value, which can still be read in full afterwards.
void requireKind(od::value &value, od::json_type kind)
{
    if (typeOf(value) != kind)
        decline();
}

// ---- Keys ----------------------------------------------------------------------------------

enum Slot : int {
    Id,
    Name,
    Description,
    Cover,
    Preview,
    Thumb,
    FlatPrice,
    CurrencyPrice,
    Status,
    IsAvailable,
    ItemType,
    Addons,
    Extras,
    ModifierGroups,
    Variations,
    ItemAttributes,
    OrderTypes,
    ShortCode,
    UnitTypeName,
    TrackInventory,
    IsLowStock,
    AvailableStock,
    WeightConfig,
    IsOpenItemPlaceholder,
    CategoryId,
    ItemCategoryId,
    ItemSubCategoryId,
    TaxType,
    Unit,
    TaxGroup,
    IsCombo,
    ComboGroups,
    SectionPrices,
    OutletPrices,
    ItemNature,
    GenderCompatibility,
    AgeGroup,
    Brand,
    Color,
    SpiceLevel,
    PriceByChoice,
    AllowHalfHalf,
    Slug,
    Caution,
    Offer,
    InventoryStatus,
    // categories
    DisplayOrder,
    SubCategories,
    TaxGroupId,
    SlotCount
};
// A slot is used as a shift count into the 64-bit `seen` mask of forEachMember, so the highest
// usable slot is 63.
static_assert(SlotCount <= 64);

struct KeySlot
{
    std::string_view key;
    Slot slot;
};

// The product keys the reader acts on. Each slot listed here needs a case in readProduct, whose
// default branch declines the whole reply. Some keys, such as "slug" and "offer", are listed only
// to have their kind checked.
constexpr std::array productKeys {
    KeySlot {"id", Id},
    KeySlot {"name", Name},
    KeySlot {"description", Description},
    KeySlot {"cover", Cover},
    KeySlot {"preview", Preview},
    KeySlot {"thumb", Thumb},
    KeySlot {"flat_price", FlatPrice},
    KeySlot {"currency_price", CurrencyPrice},
    KeySlot {"status", Status},
    KeySlot {"is_available", IsAvailable},
    KeySlot {"item_type", ItemType},
    KeySlot {"addons", Addons},
    KeySlot {"extras", Extras},
    KeySlot {"modifierGroups", ModifierGroups},
    KeySlot {"variations", Variations},
    KeySlot {"itemAttributes", ItemAttributes},
    KeySlot {"order_types", OrderTypes},
    KeySlot {"short_code", ShortCode},
    KeySlot {"unit_type_name", UnitTypeName},
    KeySlot {"track_inventory", TrackInventory},
    KeySlot {"is_low_stock", IsLowStock},
    KeySlot {"available_stock", AvailableStock},
    KeySlot {"weight_config", WeightConfig},
    KeySlot {"is_open_item_placeholder", IsOpenItemPlaceholder},
    KeySlot {"category_id", CategoryId},
    KeySlot {"item_category_id", ItemCategoryId},
    KeySlot {"item_sub_category_id", ItemSubCategoryId},
    KeySlot {"tax_type", TaxType},
    KeySlot {"unit", Unit},
    KeySlot {"tax_group", TaxGroup},
    KeySlot {"is_combo", IsCombo},
    KeySlot {"combo_groups", ComboGroups},
    KeySlot {"section_prices", SectionPrices},
    KeySlot {"outlet_prices", OutletPrices},
    KeySlot {"item_nature", ItemNature},
    KeySlot {"gender_compatibility", GenderCompatibility},
    KeySlot {"age_group", AgeGroup},
    KeySlot {"brand", Brand},
    KeySlot {"color", Color},
    KeySlot {"spice_level", SpiceLevel},
    KeySlot {"price_by_choice", PriceByChoice},
    KeySlot {"allow_half_half", AllowHalfHalf},
    KeySlot {"slug", Slug},
    KeySlot {"caution", Caution},
    KeySlot {"offer", Offer},
    KeySlot {"inventory_status", InventoryStatus},
};

// Draws on the same slots as the product keys, but a key missing here is merely checked in a
// category: "preview" means nothing there. Each slot listed needs a case in readCategory.
constexpr std::array categoryKeys {
    KeySlot {"id", Id},
    KeySlot {"name", Name},
    KeySlot {"description", Description},
    KeySlot {"cover", Cover},
    KeySlot {"thumb", Thumb},
    KeySlot {"status", Status},
    KeySlot {"tax_type", TaxType},
    KeySlot {"tax_group", TaxGroup},
    KeySlot {"tax_group_id", TaxGroupId},
    KeySlot {"display_order", DisplayOrder},
    KeySlot {"sub_categories", SubCategories},
};

// Finds a key's slot through a small hash table made once: one hash of the key and, nearly
// always, one comparison; -1 for keys records pass over.
template<std::size_t N>
class KeyIndex
{
public:
    explicit KeyIndex(const std::array<KeySlot, N> &keys)
        : m_keys(keys)
    {
        // Zero marks a free place, so entries hold the key's position plus one.
        m_table.fill(0);
        for (std::size_t i = 0; i < N; ++i) {
            // Masking with the size less one works as a remainder only because the size is a power
            // of two. A taken place sends the key on to the next one, wrapping from 255 to 0.
            std::size_t at = hashOf(keys[i].key) & (kTableSize - 1);
            while (m_table[at] != 0)
                at = (at + 1) & (kTableSize - 1);
            m_table[at] = std::uint8_t(i + 1);
        }
    }

    int slotOf(std::string_view key) const
    {
        for (std::size_t at = hashOf(key) & (kTableSize - 1);; at = (at + 1) & (kTableSize - 1)) {
            const std::uint8_t entry = m_table[at];
            // A free place ends the search: had the key been inserted, it would sit at or before
            // this point.
            if (entry == 0)
                return -1;
            const KeySlot &slot = m_keys[entry - 1];
            if (slot.key == key)
                return slot.slot;
        }
    }

private:
    static constexpr std::size_t kTableSize = 256;
    // Keeps more than half of the table free, which guarantees that every probe meets a free place
    // and stops, and that position plus one fits into a byte.
    static_assert(N < kTableSize / 2);

    // The length seeds the hash, and the shift mixes higher bits into the low eight that the mask
    // keeps. "id" starts at 2, becomes 2 * 31 + 105 = 167, then 167 * 31 + 100 = 5277; with 5277
    // >> 7 = 41 mixed in, that is 5300, which lands at place 180.
    static std::size_t hashOf(std::string_view key)
    {
        std::size_t hash = key.size();
        for (const char c : key)
            hash = hash * 31 + static_cast<unsigned char>(c);
        return hash ^ (hash >> 7);
    }

    std::array<KeySlot, N> m_keys;
    std::array<std::uint8_t, kTableSize> m_table {};
};

// The fields of one map, each key met once; a key given twice is left to the tree.
template<std::size_t N, typename Visit>
void forEachMember(od::value map, const KeyIndex<N> &index, Visit &&visit)
{
    // One bit for each slot already met in this map.
    std::uint64_t seen = 0;
    for (auto member : take(map.get_object())) {
        od::field field = take(std::move(member));
        const std::string_view key = keyOf(field);
        const int slot = index.slotOf(key);
        if (slot < 0) {
            check(field.value());
            continue;
        }
        const std::uint64_t bit = std::uint64_t(1) << slot;
        if (seen & bit)
            decline();
        // Set before the null test below, so a key given first as null and then with a value also
        // counts as given twice.
        seen |= bit;
        od::value value = field.value();
        if (typeOf(value) == od::json_type::null) {
            check(value);
            continue; // null reads as absent for every member
        }
        // The visitor sees known, non-null members only and has to consume the value; members that
        // are left out keep the record's defaults.
        visit(Slot(slot), value);
    }
}

const KeyIndex productIndex(productKeys);
const KeyIndex categoryIndex(categoryKeys);

// ---- Records -------------------------------------------------------------------------------

LazyJson variationsOf(State &state, od::value value)
{
    switch (typeOf(value)) {
    case od::json_type::array:
        return keptText(state, value, LazyShape::InDefaultGroup);
    case od::json_type::object: {
        const char *start = value.raw_json_token().data();
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            keyOf(field);
            od::value entries = field.value();
            requireKind(entries, od::json_type::array);
            // The map around these lists was opened here and not through enter, so its level is
            // added by hand.
            check(entries, itemDepth + 1);
        }
        const std::string_view text = spanTo(state, start);
        return LazyJson::fromText(QByteArray(text.data(), qsizetype(text.size())));
    }
    default:
        check(value);
        return LazyJson::emptyMap();
    }
}

// Builds each entry as a small tree, so that ItemAttribute::fromJson alone decides how a missing
// id or status reads. Entries that are not maps are declined.
QList<ItemAttribute> attributesOf(State &state, od::value value)
{
    requireKind(value, od::json_type::array);
    QList<ItemAttribute> attributes;
    for (auto element : take(value.get_array())) {
        od::value entry = take(std::move(element));
        requireKind(entry, od::json_type::object);
        ItemAttribute attribute = ItemAttribute::fromJson(treeOf(entry, itemDepth + 1));
        // Swaps each text for the equal one met first. QString shares its storage between copies,
        // so "Size" on hundreds of products is held once.
        for (QString *text : {&attribute.id, &attribute.name, &attribute.status}) {
            const auto found = state.attributeTexts.constFind(*text);
            if (found != state.attributeTexts.constEnd())
                *text = *found;
            else
                state.attributeTexts.insert(*text, *text);
        }
        attributes.append(std::move(attribute));
    }
    return attributes;
}

// Fills one product and its key in a single pass over the item. Members may come in any order, so
// whatever depends on two of them waits until the pass is over.
MenuReplyReader::ProductItem readProduct(State &state, od::value item)
{
    MenuReplyReader::ProductItem read {QStringLiteral("null"), {}};
    Product &product = read.product;
    // Held apart from the product because either id may come first in the item.
    std::optional<QString> categoryId;
    std::optional<QString> itemCategoryId;
    forEachMember(item, productIndex, [&](Slot slot, od::value &value) {
        switch (slot) {
        case Id:
            product.id = textFormOf(state, value, false);
            read.key = product.id;
            break;
        case Name:
            product.name = textOf(state, value, false);
            break;
        case Description:
            product.description = textOf(state, value, false);
            break;
        case Cover:
            product.cover = textOf(state, value, false);
            break;
        case Preview:
            product.preview = textOf(state, value, false);
            break;
        case Thumb:
            product.thumb = textOf(state, value, false);
            break;
        case FlatPrice:
            product.flatPrice = textFormOf(state, value, true);
            break;
        case CurrencyPrice:
            product.currencyPrice = textOf(state, value, true);
            break;
        case Status:
            product.status = textFormOf(state, value, true);
            break;
        case IsAvailable: {
            // Flags go through a small tree, so the rules for what counts as set stay in
            // productfields and are not repeated here.
            const Json flag = treeOf(value);
            product.isAvailable = productfields::available(&flag);
            break;
        }
        case ItemType:
            product.itemType = textFormOf(state, value, true);
            break;
        case Addons:
            requireKind(value, od::json_type::array);
            product.addons = keptText(state, value);
            break;
        case Extras:
            requireKind(value, od::json_type::array);
            product.extras = keptText(state, value);
            break;
        case ModifierGroups:
            requireKind(value, od::json_type::array);
            product.modifierGroups = keptText(state, value);
            break;
        case Variations:
            product.variations = variationsOf(state, value);
            break;
        case ItemAttributes:
            product.itemAttributes = attributesOf(state, value);
            break;
        case OrderTypes: {
            const Json codes = treeOf(value);
            product.orderTypes = productfields::orderTypes(&codes);
            break;
        }
        case ShortCode:
            product.shortCode = textFormOf(state, value, false);
            break;
        case UnitTypeName:
            product.unitTypeName = textOf(state, value, true);
            break;
        case TrackInventory:
            product.trackInventory = Product::_asFlag(treeOf(value));
            break;
        case IsLowStock: {
            const Json flag = treeOf(value);
            product.isLowStock = productfields::lowStock(&flag);
            break;
        }
        case AvailableStock:
            // Stock that yields no integer becomes 0, whereas "item_nature" below stays empty in
            // that case.
            product.availableStock = productfields::integerOrParsed(treeOf(value)).value_or(0);
            break;
        case WeightConfig:
            requireKind(value, od::json_type::object);
            // Weight and tax settings are the same on many items, so they share one node for each
            // text, unlike the add-on lists.
            product.weightConfig = sharedText(state, value);
            break;
        case IsOpenItemPlaceholder: {
            const Json flag = treeOf(value);
            product.isOpenItemPlaceholder = productfields::trueOrOne(&flag);
            break;
        }
        case CategoryId:
            categoryId = textFormOf(state, value, true);
            break;
        case ItemCategoryId:
            itemCategoryId = textFormOf(state, value, true);
            break;
        case ItemSubCategoryId:
            product.itemSubCategoryId = textFormOf(state, value, true);
            break;
        case TaxType:
            product.taxType = textFormOf(state, value, true);
            break;
        case Unit:
            product.unit = textFormOf(state, value, true);
            break;
        case TaxGroup:
            requireKind(value, od::json_type::object);
            product.taxGroup = sharedText(state, value);
            break;
        case IsCombo: {
            const Json flag = treeOf(value);
            product.isCombo = productfields::trueOrOne(&flag);
            break;
        }
        case ComboGroups:
            // A value of another kind is read through and ignored here, as with the two price maps
            // below, where "addons" or "variations" members of the wrong kind would decline the
            // reply.
            if (typeOf(value) == od::json_type::array)
                product.comboGroups = keptText(state, value);
            else
                check(value);
            break;
        case SectionPrices:
            if (typeOf(value) == od::json_type::object)
                product.sectionPrices = keptText(state, value);
            else
                check(value);
            break;
        case OutletPrices:
            if (typeOf(value) == od::json_type::object)
                product.outletPrices = keptText(state, value);
            else
                check(value);
            break;
        case ItemNature:
            product.itemNature = productfields::integerOrParsed(treeOf(value));
            break;
        case GenderCompatibility:
            product.genderCompatibility = textOf(state, value, true);
            break;
        case AgeGroup:
            product.ageGroup = textOf(state, value, true);
            break;
        case Brand:
            product.brand = textOf(state, value, true);
            break;
        case Color:
            product.color = textOf(state, value, true);
            break;
        case SpiceLevel:
            product.spiceLevel = Product::parseSpice(treeOf(value));
            break;
        case PriceByChoice:
            product.priceByChoice = Product::parsePriceByChoiceFlag(treeOf(value));
            break;
        case AllowHalfHalf: {
            const Json flag = treeOf(value);
            product.allowHalfHalf = productfields::halfHalf(&flag);
            break;
        }
        case Slug:
        case Caution:
            // Nothing is stored from these members, but a wrong kind still hands the reply to the
            // tree.
            requireKind(value, od::json_type::string);
            check(value);
            break;
        case Offer:
            requireKind(value, od::json_type::array);
            check(value);
            break;
        case InventoryStatus:
            requireKind(value, od::json_type::object);
            check(value);
            break;
        default:
            decline();
        }
    });
    // "category_id" wins whatever the order in the item: with "item_category_id" 7 and
    // "category_id" 3 the result is "3", and "7" only when the other is absent or null.
    product.categoryId = categoryId ? categoryId : itemCategoryId;
    return read;
}

// The counterpart of readProduct for one category, with the same treatment of null, repeated and
// unknown keys.
Category readCategory(State &state, od::value item)
{
    Category category;
    forEachMember(item, categoryIndex, [&](Slot slot, od::value &value) {
        switch (slot) {
        case Id:
            category.id = textFormOf(state, value, false);
            break;
        case Name:
            category.name = textOf(state, value, true);
            break;
        case Description:
            category.description = textOf(state, value, false);
            break;
        case Cover:
            category.cover = textOf(state, value, false);
            break;
        case Thumb:
            category.thumb = textOf(state, value, false);
            break;
        case Status:
            category.status = textFormOf(state, value, true);
            break;
        case TaxType:
            category.taxType = textFormOf(state, value, true);
            break;
        case TaxGroup:
            requireKind(value, od::json_type::object);
            category.taxGroup = sharedText(state, value);
            break;
        case TaxGroupId:
            // The id is not kept; the test only makes sure that it is an integer.
            if (!core::json::isInteger(treeOf(value)))
                decline();
            break;
        case DisplayOrder: {
            // Going by the text form lets a number and a text holding one take the same path.
            const std::optional<qint64> order
                = core::json::parseInteger(core::json::textForm(treeOf(value)));
            // The parsed value has 64 bits and the field is an int. An order of 3000000000 exceeds
            // 2147483647 and is dropped, which leaves displayOrder at 0.
            if (order && *order >= std::numeric_limits<int>::min()
                && *order <= std::numeric_limits<int>::max())
                category.displayOrder = int(*order);
            break;
        }
        case SubCategories:
            // Anything but a list leaves the sub-categories empty, and entries that are not maps
            // are passed over one by one; neither declines the reply.
            if (typeOf(value) != od::json_type::array) {
                check(value);
                break;
            }
            for (auto element : take(value.get_array())) {
                od::value entry = take(std::move(element));
                if (typeOf(entry) == od::json_type::object)
                    category.subCategories.append(
                        SubCategoryInfo::fromJson(treeOf(entry, itemDepth + 1)));
                else
                    check(entry, itemDepth + 1);
            }
            break;
        default:
            decline();
        }
    });
    return category;
}

// The bytes readable from a reply's first byte: its allocation's room after the text counts,
// so that a reply with room for simdjson's padding is read where it is.
std::size_t readableBytes(const QByteArray &bytes)
{
    // Only looked at: Qt 6.4 gives the allocation's pointer without const alone.
    const QByteArray::DataPointer &data = const_cast<QByteArray &>(bytes).data_ptr();
    // Raw data and literals have no allocation of their own: their bytes end where they end.
    if (!data.isMutable())
        return std::size_t(bytes.size());
    // A text of 1000 bytes with 100 free behind it gives 1100.
    return std::size_t(bytes.size() + data.freeSpaceAtEnd());
}

// Walks a reply: its top value must be a map, read through `visit` (key, value), and nothing
// may follow it. Answers whether the reply's "success" is true.
template<typename Visit>
bool readReply(State &state, const QByteArray &body, Visit &&visit)
{
    bool success = false;
    // Declared ahead of the document, which reads through it, so that it is destroyed after it.
    core::json::SimdText text(
        std::string_view(body.constData(), std::size_t(body.size())), readableBytes(body));
    od::document document = take(text.iterate());
    state.document = &document;
    od::object reply = take(document.get_object());
    std::uint64_t seen = 0;
    for (auto member : reply) {
        od::field field = take(std::move(member));
        const std::string_view key = keyOf(field);
        if (key == "success") {
            od::value value = field.value();
            // Only the boolean true counts as success; the text "true" or the number 1 leaves it
            // false.
            if (typeOf(value) == od::json_type::boolean)
                success = take(value.get_bool());
            else
                check(value);
            continue;
        }
        // The slot numbers passed to the visitor: 0 for "data", 1 for "meta".
        const int slot = key == "data" ? 0 : key == "meta" ? 1 : -1;
        if (slot < 0) {
            check(field.value());
            continue;
        }
        // A second "data" or "meta" would be visited on top of the first, adding its items to
        // those already read, so it is declined.
        if (seen & (1u << slot))
            decline();
        seen |= 1u << slot;
        visit(slot, field.value());
    }
    // Can be asked only now, since the parser reaches the end of the map by walking it.
    if (!core::json::SimdText::atEnd(document))
        decline();
    // The document is a local and ends with this call. When the walk is declined this is not
    // reached, so the public methods reset the pointer in their handlers.
    state.document = nullptr;
    return success;
}

} // namespace

MenuReplyReader::MenuReplyReader()
    : m_state(std::make_unique<State>())
{ }

// Defaulted here, where State is complete, as destroying it through a unique pointer requires.
MenuReplyReader::~MenuReplyReader() = default;

namespace {

// Walks a page of the item list: each item map goes through `visitItem`, "meta"."last_page" is
// read into `lastPage`. Answers whether the reply's "success" is true.
template<typename VisitItem>
bool walkProductPage(
    State &state, const QByteArray &body, std::optional<qint64> &lastPage, VisitItem &&visitItem)
{
    return readReply(state, body, [&](int slot, od::value value) {
        const od::json_type type = typeOf(value);
        if (slot == 0) {
            // A null "data" is a page without items, not a reason to decline; other kinds that are
            // not lists are.
            if (type == od::json_type::null)
                return check(value);
            requireKind(value, od::json_type::array);
            for (auto element : take(value.get_array())) {
                od::value item = take(std::move(element));
                requireKind(item, od::json_type::object);
                visitItem(item);
            }
            return;
        }
        // Without a usable "meta" map `lastPage` stays empty and the items still count.
        if (type != od::json_type::object)
            return check(value);
        bool seenLast = false;
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            if (keyOf(field) != "last_page") {
                check(field.value());
                continue;
            }
            if (seenLast)
                decline();
            seenLast = true;
            // Empty when the value's text form is not an integer.
            lastPage = core::json::parseInteger(core::json::textForm(treeOf(field.value())));
        }
    });
}

// The key of an item as readProduct makes it, every other member only checked: the text form
// of its "id", "null" when it has none (a null id is no id).
QString itemKey(State &state, od::value item)
{
    // Has to follow the same rules as the Id case of readProduct, or the keys of an outline would
    // no longer match those of the full page.
    QString key = QStringLiteral("null");
    bool seenId = false;
    for (auto member : take(item.get_object())) {
        od::field field = take(std::move(member));
        if (keyOf(field) != "id") {
            check(field.value());
            continue;
        }
        // Mirrors forEachMember, which declines a repeated "id" even when one of the two is null.
        if (seenId)
            decline();
        seenId = true;
        od::value id = field.value();
        if (typeOf(id) == od::json_type::null)
            check(id);
        else
            key = textFormOf(state, id, false);
    }
    return key;
}

} // namespace

// An empty optional means that the reply was declined, not that the page has no items. Items read
// before the decline are dropped with the local page, while the texts they added to the tables
// remain.
std::optional<MenuReplyReader::ProductPage> MenuReplyReader::readProductPage(const QByteArray &body)
{
    ProductPage page;
    try {
        page.success = walkProductPage(*m_state, body, page.lastPage,
            [&](od::value item) { page.items.push_back(readProduct(*m_state, item)); });
    } catch (const Declined &) {
        // The document this pointed to was destroyed while the exception unwound.
        m_state->document = nullptr;
        return std::nullopt;
    }
    return page;
}

// Lists the item keys in page order without building products. Members other than "id" are checked
// as JSON but not for their kind, so a page with a number for a "name" can be outlined although
// readProductPage declines it.
std::optional<MenuReplyReader::PageOutline> MenuReplyReader::outlineProductPage(
    const QByteArray &body)
{
    PageOutline page;
    try {
        page.success = walkProductPage(*m_state, body, page.lastPage,
            [&](od::value item) { page.keys.push_back(itemKey(*m_state, item)); });
    } catch (const Declined &) {
        m_state->document = nullptr;
        return std::nullopt;
    }
    return page;
}

// Reads the category list in the order sent. Unlike an item page, a reply whose "data" is null or
// absent gives an empty optional; an empty list gives an empty result.
std::optional<QList<Category>> MenuReplyReader::readCategories(
    const QByteArray &body, bool *success)
{
    QList<Category> categories;
    bool sawData = false;
    try {
        const bool succeeded = readReply(*m_state, body, [&](int slot, od::value value) {
            // "meta" has no use here and is only read through.
            if (slot != 0)
                return check(value);
            sawData = true;
            requireKind(value, od::json_type::array);
            for (auto element : take(value.get_array())) {
                od::value item = take(std::move(element));
                requireKind(item, od::json_type::object);
                categories.append(readCategory(*m_state, item));
            }
        });
        // Written once the whole reply was walked, so a declined reply leaves the caller's value
        // untouched. A reply without "data" does set it, although the result is empty.
        if (success)
            *success = succeeded;
    } catch (const Declined &) {
        m_state->document = nullptr;
        return std::nullopt;
    }
    if (!sawData)
        return std::nullopt;
    return categories;
}
