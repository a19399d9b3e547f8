/*
 * Turns products, variations and add-ons into CBOR rows and reads them back. A Writer fixes the
 * time of the save when it is made, then builds each row in the caller's buffer: a product is a
 * 48-entry map followed by a two-item list of date-times, the two smaller records are five-entry
 * maps. Reading takes tokens off a Cursor, finds each name's index in the field table and passes
 * the value to a small checker; one refusal gives up the row. A field's index ties kProductFields,
 * the writer's calls and the reader's switch together, so the three change together. A Reader
 * keeps its shared texts, maps and last date-times from row to row.
 */
#include "core_package/services/product_rows.h"

#include "core_package/json/json_value.h"
#include "core_package/json/text_table.h"
#include "core_package/services/cbor_cursor.h"
#include "kioskjson/json_text.h"
#include "platform/clock/clock.h"

#include <QHashFunctions>

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace product_rows {

using core::json::DateTimeValue;
using core::json::Json;

namespace {

// ---- Writing ------------------------------------------------------------------------------

void head(std::string &out, int major, quint64 value)
{
    // The major types passed here are 0 for integers from zero up, 1 for negative ones, 4 for
    // lists and 5 for maps. With 4 and 5 the value is a count, and exactly that many items (pairs
    // for a map) must follow.
    core::json::appendCborHead(out, unsigned(major), value);
}

// CBOR holds a negative n as -1 - n, so -1 is written as 0 and -500 as 499. The subtraction cannot
// overflow: the lowest qint64 gives the highest one.
void integer(std::string &out, qint64 value)
{
    if (value >= 0)
        head(out, 0, quint64(value));
    else
        head(out, 1, quint64(-1 - value));
}

// 0xfb announces a 64-bit float, whose bytes go out from the highest to the lowest as CBOR wants.
// 1.5 becomes fb 3f f8 and six zero bytes. Whole numbers take this form too, nine bytes in all.
void number(std::string &out, double value)
{
    out.push_back(char(0xfb));
    const auto bits = std::bit_cast<quint64>(value);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(char((bits >> shift) & 0xff));
}

void utf8(std::string &out, std::string_view text)
{
    core::json::appendCborText(out, text);
}

void text(std::string &out, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    utf8(out, std::string_view(bytes.constData(), size_t(bytes.size())));
}

// 0xf6 is CBOR's null. isNull looks for the same byte, so the two must agree.
void null(std::string &out)
{
    out.push_back(char(0xf6));
}

void key(std::string &out, std::string_view name)
{
    utf8(out, name);
}

// A missing value still writes an item, because the map's head has already promised a value for
// each key. Null also keeps "none" apart from an empty text.
void optionalText(std::string &out, const std::optional<QString> &value)
{
    if (value)
        text(out, *value);
    else
        null(out);
}

void optionalInteger(std::string &out, const std::optional<qint64> &value)
{
    if (value)
        integer(out, *value);
    else
        null(out);
}

void optionalNumber(std::string &out, const std::optional<double> &value)
{
    if (value)
        number(out, *value);
    else
        null(out);
}

// Three states are kept: 1, 0 and null. They are integers rather than CBOR booleans because
// optionalFlagOf refuses a boolean.
void optionalFlag(std::string &out, const std::optional<bool> &value)
{
    if (value)
        integer(out, *value ? 1 : 0);
    else
        null(out);
}

// A map kept as its CBOR is written as it is.
void json(std::string &out, const core::json::OptionalLazyJson &value)
{
    if (!value) {
        null(out);
        return;
    }
    // The kept bytes go in unchecked and undecoded, so they must be exactly one whole CBOR item;
    // anything more or less would shift all the entries after it.
    if (const std::optional<QByteArray> cbor = value.keptCbor()) {
        out.append(cbor->constData(), size_t(cbor->size()));
        return;
    }
    const std::vector<std::uint8_t> bytes = Json::to_cbor(*value);
    out.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// A map written as its JSON text. Products share such maps (a category's tax group is one value
// in each of its products), so the text last written for a field is kept with the value it was
// made from, and written again while the products name that same value.
void jsonText(std::string &out, const core::json::OptionalLazyJson &value, Writer::TextMemo &memo)
{
    // A missing map leaves the memo alone, so a product without one between two that share a value
    // does not cost a second dump.
    if (!value) {
        null(out);
        return;
    }
    // The memo holds one value, the last. For products with tax groups A, A, B, A the text is made
    // for the first A, reused for the second, made for B and made again for the last A. What is
    // kept is the finished CBOR item, head included, so a hit is a single append.
    if (!memo.value.sharesWith(value)) {
        memo.value = value;
        memo.encoded.clear();
        const QByteArray text = core::json::dumpUtf8(*value);
        utf8(memo.encoded, std::string_view(text.constData(), size_t(text.size())));
    }
    out += memo.encoded;
}

// Gives a list of three: milliseconds since the epoch, a boolean that is false for local time and
// true for any other time spec, and the microseconds. A missing or invalid date-time becomes null,
// which sends the reader back to the text in the row. asideOf expects this same order.
void dateAside(std::string &out, const std::optional<DateTimeValue> &value)
{
    if (!value || !value->isValid()) {
        null(out);
        return;
    }
    head(out, 4, 3);
    integer(out, value->dateTime.toMSecsSinceEpoch());
    out.push_back(char(value->dateTime.timeSpec() == Qt::LocalTime ? 0xf4 : 0xf5));
    integer(out, value->microsecond);
}

// A name's position here is its field number in Writer::product and in the switch of
// Reader::product, and also the order in which entries are written. The size is the map's entry
// count: after adding or removing a name, rows stored with the old count are refused by the
// reader.
constexpr std::array<std::string_view, 48> kProductFields
    = {"id", "category_id", "name", "description", "base_price", "image_url", "is_available",
        "is_veg", "is_weight_based", "unit_type", "default_weight", "weight_unit", "sort_order",
        "is_open_item_placeholder", "kitchen_id", "kitchen_name", "barcode", "hsn_sac_code",
        "short_code", "plu_code", "sku", "last_synced_at", "created_at", "item_nature",
        "gender_compatibility", "age_group", "brand", "color", "track_inventory", "available_stock",
        "is_low_stock", "service_duration", "item_sub_category_id", "caution", "order_types",
        "extras_json", "modifier_groups_json", "item_attributes_json", "variations_json",
        "addons_json", "tax_type", "tax_group_json", "online_price", "section_prices_json",
        "outlet_prices_json", "is_combo", "combo_groups_json", "combo_components_json"};

// ---- Reading ------------------------------------------------------------------------------

using cbor::Cursor;
using cbor::Kind;
using cbor::Token;

QString qtext(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The value whose head is `token`, as a JSON tree (lists and maps).
std::optional<Json> tree(Cursor &cursor, const Token &token)
{
    // The token covers just the head of the list or map. Skipping its contents first moves the
    // cursor to the item's end, which gives the byte range to decode and leaves the cursor on the
    // next entry.
    if (!cursor.skipInside(token))
        return std::nullopt;
    // With these flags a decoding failure comes back as a discarded value instead of an exception,
    // and is turned into "none" below.
    Json value = Json::from_cbor(token.start, cursor.position(), true, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The checkers from here on share one contract: true means the value fits the field, with null
// read as "none"; false means the row is not in the expected form. Null must reset the target,
// since the record may already hold a value there.
bool optionalTextOf(const Token &token, std::optional<QString> &out)
{
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::text)
        return false;
    out = qtext(token.text);
    return true;
}

bool optionalIntegerOf(const Token &token, std::optional<qint64> &out)
{
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::integer)
        return false;
    out = token.integer;
    return true;
}

bool optionalNumberOf(const Token &token, std::optional<double> &out)
{
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    // An integer is welcome where a number is expected: a stored 250 reads as 250.0.
    if (token.kind == Kind::integer)
        out = double(token.integer);
    else if (token.kind == Kind::floating)
        out = token.floating;
    else
        return false;
    return true;
}

// For numbers that may not be missing: null is refused as well, and the target is then left as it
// was.
bool requiredNumberOf(const Token &token, double &out)
{
    std::optional<double> value;
    if (token.kind == Kind::null || !optionalNumberOf(token, value))
        return false;
    out = *value;
    return true;
}

// Stored flags: only the integer 1 is true; a missing flag is false.
bool flagOf(const Token &token, bool &out)
{
    // A boolean or a text is refused, not taken as false. An integer such as 2 does fit, and reads
    // as false.
    std::optional<qint64> value;
    if (!optionalIntegerOf(token, value))
        return false;
    out = value == 1;
    return true;
}

bool optionalFlagOf(const Token &token, std::optional<bool> &out)
{
    std::optional<qint64> value;
    if (!optionalIntegerOf(token, value))
        return false;
    // Unlike flagOf, this keeps null apart from 0, so "not known" survives a round trip.
    out = value ? std::optional<bool>(*value == 1) : std::nullopt;
    return true;
}

// On success the cursor stands after the whole map; a map that cannot be decoded counts as a
// refusal, not as a missing value.
bool optionalMapOf(Cursor &cursor, const Token &token, std::optional<Json> &out)
{
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::map)
        return false;
    out = tree(cursor, token);
    return out.has_value();
}

bool orderTypesOf(Cursor &cursor, const Token &token, std::optional<QList<qint64>> &out)
{
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::list)
        return false;
    QList<qint64> codes;
    // The count comes from the row's own bytes, so a damaged head could claim billions of
    // elements. Reserving at most 64 bounds the memory taken up front; longer lists still grow as
    // elements are really read.
    codes.reserve(qsizetype(std::min<quint64>(token.count, 64)));
    for (quint64 i = 0; i < token.count; ++i) {
        Token element;
        if (!cursor.next(element) || element.kind != Kind::integer)
            return false;
        codes.append(element.integer);
    }
    // Handed over once all elements have proved to be integers, so a bad one leaves the target
    // untouched.
    out = std::move(codes);
    return true;
}

// Reads one date-time written by dateAside. Null succeeds without touching the target, so the
// caller must pass an empty optional to be able to tell "not noted" from a moment.
bool asideOf(Cursor &cursor, std::optional<Reader::Moment> &out)
{
    Token token;
    if (!cursor.next(token))
        return false;
    if (token.kind == Kind::null)
        return true;
    Token ms;
    Token utc;
    Token micro;
    // The order of the tests matters: each next() moves the cursor, and the short circuit stops at
    // the first token that does not fit.
    if (token.kind != Kind::list || token.count != 3 || !cursor.next(ms) || ms.kind != Kind::integer
        || !cursor.next(utc) || utc.kind != Kind::boolean || !cursor.next(micro)
        || micro.kind != Kind::integer)
        return false;
    out = Reader::Moment {ms.integer, utc.boolean, int(micro.integer)};
    return true;
}

template<typename V>
using TextTable = core::json::TextTable<V>;

// Maps longer than this are rarely the same twice; they are decoded each time, not kept.
constexpr std::size_t kSharedMapBytes = 512;

} // namespace

// What one Reader remembers between rows. The two map tables have different keys, the CBOR bytes
// and the JSON text, because the same map looks different in each form; metOnce serves both.
// Nothing here removes entries, so the tables grow with the distinct repeating values until the
// Reader goes.
struct Reader::Shared
{
    core::json::TextInterning texts;
    TextTable<core::json::OptionalLazyJson> maps; // by CBOR
    TextTable<core::json::OptionalLazyJson> mapTexts; // by JSON text
    // Hashes of the small maps met once: a map is kept in `maps` only when it comes again,
    // so the maps of a menu that are all different are neither copied nor kept.
    std::unordered_set<size_t> metOnce;
};

namespace {

// Whether a small map's bytes have been met before (noted now if not).
bool metBefore(Reader::Shared &shared, std::string_view bytes)
{
    // insert() reports true for a new hash, hence the negation. The first meeting gives false, the
    // second gives true and the caller stores the value, and from the third on the table answers.
    // Two maps with the same hash only cause one to be stored a meeting early, as the tables
    // themselves compare the full bytes.
    return !shared.metOnce.insert(qHash(QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
                .second;
}

QString sharedText(Reader::Shared &shared, std::string_view utf8)
{
    return shared.texts.text(utf8);
}

// A text member whose value repeats across a menu (a unit, a kitchen, a tax type).
bool optionalSharedTextOf(Reader::Shared &shared, const Token &token, std::optional<QString> &out)
{
    // Accepts and refuses the same kinds as optionalTextOf; the difference is that the QString
    // comes from the reader's interning table.
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::text)
        return false;
    out = sharedText(shared, token.text);
    return true;
}

// A map kept as JSON text (a tax group, channel prices). `strict`: a text that is no map is
// left to the record's reader, which reports it. A small text that comes again (the tax group
// most of a menu shares) is decoded once, and its rows share the value.
bool mapTextOf(Reader::Shared &shared, Cursor &cursor, const Token &token,
    core::json::OptionalLazyJson &out, bool strict)
{
    // The writer stores these fields as text, but a plain CBOR map is accepted too. It is decoded
    // for this record alone, without the tables.
    if (token.kind == Kind::map) {
        std::optional<Json> value;
        if (!optionalMapOf(cursor, token, value))
            return false;
        out = std::move(value);
        return true;
    }
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::text)
        return false;
    // Longer texts are not looked up because they are not stored either.
    const bool small = token.text.size() <= kSharedMapBytes;
    if (small) {
        const auto found = shared.mapTexts.find(token.text);
        if (found != shared.mapTexts.end()) {
            out = found->second;
            return true;
        }
    }
    std::optional<Json> decoded = core::json::tryParse(qtext(token.text));
    // Text that parses but is no object, such as "[1]", goes the same way as text that does not
    // parse. With `strict` the row is refused; without it the field reads as "none" and the row
    // goes on.
    if (!decoded || !decoded->is_object()) {
        out.reset();
        return !strict;
    }
    out = std::move(decoded);
    // Reached only by texts that decoded to an object, so a bad text does not enter the table and
    // is judged anew in each row.
    if (small && metBefore(shared, token.text))
        shared.mapTexts.emplace(std::string(token.text), out);
    return true;
}

// Whether the item whose head is `token` reads as JSON through the general decoder: only the
// kinds JSON has, and texts as map keys. The cursor ends after the item when it does.
bool fitsJson(Cursor &cursor, const Token &token, int depth = 0)
{
    // Bounds the recursion, so a deeply nested value cannot exhaust the stack. The outermost item
    // has depth 0; an item at depth 257 makes the answer false, and sharedMapOf then turns to the
    // general decoder.
    if (depth > 256)
        return false;
    switch (token.kind) {
    // A scalar's token is the whole item, so the cursor already stands after it.
    case Kind::integer:
    case Kind::floating:
    case Kind::text:
    case Kind::null:
    case Kind::boolean:
        return true;
    case Kind::list:
        for (quint64 i = 0; i < token.count; ++i) {
            Token inner;
            if (!cursor.next(inner) || !fitsJson(cursor, inner, depth + 1))
                return false;
        }
        return true;
    case Kind::map:
        for (quint64 i = 0; i < token.count; ++i) {
            Token key;
            Token inner;
            if (!cursor.next(key) || key.kind != Kind::text || !cursor.next(inner)
                || !fitsJson(cursor, inner, depth + 1))
                return false;
        }
        return true;
    case Kind::other:
        break;
    }
    return false;
}

// A map member, kept as its CBOR until it is read; small maps that repeat (extras, empty
// groups) share one kept value. A map with anything JSON has not is decoded now.
bool sharedMapOf(
    Reader::Shared &shared, Cursor &cursor, const Token &token, core::json::OptionalLazyJson &out)
{
    if (token.kind == Kind::null) {
        out.reset();
        return true;
    }
    if (token.kind != Kind::map)
        return false;
    // The walk runs on a copy because a failed one stops somewhere inside the map. The real cursor
    // must still stand just after the head for skipInside to find the end.
    Cursor walk = cursor;
    const bool fits = fitsJson(walk, token);
    if (fits)
        cursor = walk;
    else if (!cursor.skipInside(token))
        return false;
    // The range starts at the map's head, not at its first key, so the bytes are a complete CBOR
    // item that can be decoded later or written back as they are.
    const std::string_view bytes(
        reinterpret_cast<const char *>(token.start), std::size_t(cursor.position() - token.start));
    // Decoding at once lets a failure refuse the row here, instead of turning up later when
    // someone reads the member.
    if (!fits) {
        Json value = Json::from_cbor(token.start, cursor.position(), true, false);
        if (value.is_discarded())
            return false;
        out = std::move(value);
        return true;
    }
    bool keep = false;
    if (bytes.size() <= kSharedMapBytes) {
        const auto found = shared.maps.find(bytes);
        if (found != shared.maps.end()) {
            out = found->second;
            return true;
        }
        // When the same extras come in three rows, the first makes its own value, the second makes
        // another and stores it, and the third takes the stored one.
        keep = metBefore(shared, bytes);
    }
    // This QByteArray constructor copies the bytes, so the kept map does not depend on the
    // caller's row buffer staying alive.
    out = core::json::LazyJson::fromCbor(QByteArray(bytes.data(), qsizetype(bytes.size())));
    if (keep)
        shared.maps.emplace(std::string(bytes), out);
    return true;
}

// Turns the parser's exception into "none", so that a bad date refuses the row like any other
// misfit.
std::optional<DateTimeValue> parsedDate(std::string_view text)
{
    try {
        return core::json::parseIsoDateTime(qtext(text));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// One of the small rows: five entries, each known once.
template<typename Apply>
bool readSmallRow(
    std::string_view stored, const std::array<std::string_view, 5> &fields, Apply apply)
{
    // Walks the map and calls `apply` with the field's index and its token. `apply` gets no
    // cursor, so values must be single tokens; the callers refuse lists and maps by their kind.
    const auto *begin = reinterpret_cast<const std::uint8_t *>(stored.data());
    Cursor cursor(begin, begin + stored.size());
    Token map;
    if (!cursor.next(map) || map.kind != Kind::map || map.count != fields.size())
        return false;
    unsigned seen = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        Token name;
        Token value;
        if (!cursor.next(name) || name.kind != Kind::text || !cursor.next(value))
            return false;
        // Entries in the writer's order match at the first comparison. Others are searched for by
        // name, so the order of entries is free.
        size_t field = i;
        if (fields[i] != name.text) {
            field = fields.size();
            for (size_t f = 0; f < fields.size(); ++f) {
                if (fields[f] == name.text)
                    field = f;
            }
            if (field == fields.size())
                return false;
        }
        // One bit for each field: index 2 is bit value 4. With the count fixed at five and unknown
        // or repeated names refused, reaching the end proves that all five fields were present.
        if (seen & (1u << field))
            return false;
        seen |= 1u << field;
        if (!apply(field, value))
            return false;
    }
    // Nothing may follow a small row, whereas a product row may carry its notes.
    return cursor.atEnd();
}

} // namespace

// ---- Writer -------------------------------------------------------------------------------

Writer::Writer()
{
    // The time is written as text and then parsed back, so the date-time noted beside each row is
    // what a reader would get from the text, not the clock's own value.
    const DateTimeValue now(platform::Clock::current().now());
    m_lastSyncedText = core::json::isoText(now);
    m_lastSyncedUtf8 = m_lastSyncedText.toUtf8();
    m_lastSynced = core::json::parseIsoDateTime(m_lastSyncedText);
}

// Replaces the contents of `out` and records offsets into it. lastingParts relies on those
// offsets, so it must be given this very row before the next call to product().
void Writer::product(const core::Product &p, std::string &out)
{
    out.clear();
    head(out, 5, kProductFields.size());
    // Writes a key alone; exactly one value must follow. The comma operator in the lines below
    // guarantees that the key goes out before its value.
    const auto field = [&out](size_t index) {
        key(out, kProductFields[index]);
    };
    field(0), integer(out, p.id);
    field(1), integer(out, p.categoryId);
    field(2), text(out, p.name);
    field(3), optionalText(out, p.description);
    field(4), number(out, p.basePrice);
    field(5), optionalText(out, p.imageUrl);
    field(6), integer(out, p.isAvailable ? 1 : 0);
    field(7), integer(out, p.isVeg ? 1 : 0);
    field(8), integer(out, p.isWeightBased ? 1 : 0);
    field(9), integer(out, p.unitType);
    field(10), optionalNumber(out, p.defaultWeight);
    field(11), optionalText(out, p.weightUnit);
    field(12), integer(out, p.sortOrder);
    field(13), integer(out, p.isOpenItemPlaceholder ? 1 : 0);
    field(14), optionalInteger(out, p.kitchenId);
    field(15), optionalText(out, p.kitchenName);
    field(16), optionalText(out, p.barcode);
    field(17), optionalText(out, p.hsnSacCode);
    field(18), optionalText(out, p.shortCode);
    field(19), optionalText(out, p.pluCode);
    field(20), optionalText(out, p.sku);
    field(21);
    // The range covers the value with its head but not its key, and so does the one for
    // "created_at". lastingParts cuts out both ranges, so rows of two saves can be compared
    // without their times.
    m_syncedBegin = out.size();
    utf8(out, std::string_view(m_lastSyncedUtf8.constData(), size_t(m_lastSyncedUtf8.size())));
    m_syncedEnd = out.size();
    const QString created = core::json::isoText(p.createdAt);
    // Qt treats a null and an empty string as equal, so without the isNull test a first product
    // with an empty text would be taken as already known and get no notes.
    if (created != m_createdText || m_createdText.isNull()) {
        m_createdText = created;
        m_created = core::json::parseIsoDateTime(created);
        // The notes are a list of two, creation first and last sync second, the order in which
        // Reader::product takes them. The second is the same for the writer's whole life, so the
        // creation text alone decides when to rebuild.
        m_notes.clear();
        head(m_notes, 4, 2);
        dateAside(m_notes, m_created);
        dateAside(m_notes, m_lastSynced);
    }
    field(22);
    m_createdBegin = out.size();
    text(out, created);
    m_createdEnd = out.size();
    field(23), optionalInteger(out, p.itemNature);
    field(24), optionalText(out, p.genderCompatibility);
    field(25), optionalText(out, p.ageGroup);
    field(26), optionalText(out, p.brand);
    field(27), optionalText(out, p.color);
    field(28), optionalFlag(out, p.trackInventory);
    field(29), optionalInteger(out, p.availableStock);
    field(30), optionalFlag(out, p.isLowStock);
    field(31), optionalInteger(out, p.serviceDuration);
    field(32), optionalInteger(out, p.itemSubCategoryId);
    field(33), optionalText(out, p.caution);
    field(34);
    // An empty list is written as a list of 0 elements and a missing one as null, and orderTypesOf
    // keeps the two apart.
    if (p.orderTypes) {
        head(out, 4, quint64(p.orderTypes->size()));
        for (const qint64 code : *p.orderTypes)
            integer(out, code);
    } else {
        null(out);
    }
    field(35), json(out, p.extrasJson);
    field(36), json(out, p.modifierGroupsJson);
    field(37), json(out, p.itemAttributesJson);
    field(38), json(out, p.variationsJson);
    field(39), json(out, p.addonsJson);
    field(40), optionalText(out, p.taxType);
    // Each of the three text fields has its own memo slot; with a shared one they would push each
    // other out within every product.
    field(41), jsonText(out, p.taxGroup, m_jsonTexts[0]);
    field(42), optionalNumber(out, p.onlinePrice);
    field(43), jsonText(out, p.sectionPrices, m_jsonTexts[1]);
    field(44), jsonText(out, p.outletPrices, m_jsonTexts[2]);
    field(45), integer(out, p.isCombo ? 1 : 0);
    field(46), json(out, p.comboGroupsJson);
    field(47), json(out, p.comboComponentsJson);
    // Beside the row: its two date-times, read from their texts now.
    m_notesBegin = out.size();
    // Added after the 48th entry, so the notes are a separate item and not part of the map's
    // count.
    out += m_notes;
}

// The names must match the list in variationOf, and five must stay the count in both; the same
// order spares the reader its search by name.
void Writer::variation(const core::ProductVariation &v, std::string &out)
{
    out.clear();
    head(out, 5, 5);
    key(out, "id"), integer(out, v.id);
    key(out, "product_id"), integer(out, v.productId);
    key(out, "name"), text(out, v.name);
    key(out, "price_modifier"), number(out, v.priceModifier);
    key(out, "is_default"), integer(out, v.isDefault ? 1 : 0);
}

// Bound in the same way to the names listed in addonOf.
void Writer::addon(const core::ProductAddon &a, std::string &out)
{
    out.clear();
    head(out, 5, 5);
    key(out, "id"), integer(out, a.id);
    key(out, "product_id"), integer(out, a.productId);
    key(out, "name"), text(out, a.name);
    key(out, "price"), number(out, a.price);
    key(out, "is_available"), integer(out, a.isAvailable ? 1 : 0);
}

// ---- Readers ------------------------------------------------------------------------------

bool isNull(std::string_view stored)
{
    // Only the single byte counts: an empty stored value is not null, nor is a longer one that
    // begins with this byte.
    return stored.size() == 1 && std::uint8_t(stored[0]) == 0xf6;
}

// Builds a whole Reader, with its blank record and tables, for a single row. A loop over many rows
// should keep one Reader instead, or nothing is shared.
std::optional<core::Product> readProduct(std::string_view stored)
{
    Reader reader;
    return reader.product(stored);
}

// Shared is complete only in this file, so the constructor and the destructor are defined here:
// the unique_ptr needs the full type to create and delete it.
Reader::Reader()
    : m_shared(std::make_unique<Shared>())
{ }

Reader::~Reader() = default;

std::optional<core::Product> Reader::product(std::string_view stored)
{
    core::Product p = m_blank;
    if (!product(stored, p))
        return std::nullopt;
    return p;
}

// Keeps one moment for each slot, 0 for creation and 1 for last sync, so the two do not displace
// each other. An empty slot differs from any moment, so the first call makes the value. The
// reference is into the slot and changes when another moment is asked of it; callers copy it at
// once.
const DateTimeValue &Reader::dateTime(const Moment &moment, int slot)
{
    if (m_moments[slot] != moment) {
        m_moments[slot] = moment;
        // The microseconds travel separately because QDateTime resolves no finer than
        // milliseconds.
        m_values[slot] = DateTimeValue(
            QDateTime::fromMSecsSinceEpoch(moment.msecs, moment.utc ? Qt::UTC : Qt::LocalTime),
            moment.microsecond);
    }
    return m_values[slot];
}

// Goes through the 48 entries first and settles the date-times last, as their noted form lies
// behind the map. `p` is changed as the entries come, so a refusal at a late field leaves the
// earlier ones set.
bool Reader::product(std::string_view stored, core::Product &p)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(stored.data());
    Cursor cursor(begin, begin + stored.size());
    Token map;
    if (!cursor.next(map) || map.kind != Kind::map || map.count != kProductFields.size())
        return false;
    Shared &shared = *m_shared;
    std::array<bool, kProductFields.size()> seen {};
    // Views into the stored bytes, held until the notes have been looked at; the texts are parsed
    // only where the notes give no moment.
    std::string_view createdText;
    std::string_view syncedText;
    bool hasSynced = false;
    for (size_t i = 0; i < kProductFields.size(); ++i) {
        Token name;
        Token v;
        if (!cursor.next(name) || name.kind != Kind::text || !cursor.next(v))
            return false;
        size_t field = i;
        // If entry 3 were named "barcode", the search would find index 16 and the value would go
        // to that field. Rows in the writer's order skip the search.
        if (kProductFields[i] != name.text) {
            field = kProductFields.size();
            for (size_t f = 0; f < kProductFields.size(); ++f) {
                if (kProductFields[f] == name.text)
                    field = f;
            }
            if (field == kProductFields.size())
                return false;
        }
        // 48 entries, no unknown name and no repeat together mean that each field is present, so
        // no check for missing fields is needed after the loop.
        if (seen[field])
            return false;
        seen[field] = true;
        bool ok = true;
        switch (field) {
        case 0:
            ok = v.kind == Kind::integer;
            p.id = v.integer;
            break;
        case 1:
            ok = v.kind == Kind::integer;
            p.categoryId = v.integer;
            break;
        case 2:
            ok = v.kind == Kind::text;
            if (ok)
                p.name = qtext(v.text);
            break;
        case 3:
            ok = optionalTextOf(v, p.description);
            break;
        case 4:
            ok = requiredNumberOf(v, p.basePrice);
            break;
        case 5:
            ok = optionalTextOf(v, p.imageUrl);
            break;
        case 6:
            ok = flagOf(v, p.isAvailable);
            break;
        case 7:
            ok = flagOf(v, p.isVeg);
            break;
        case 8:
            ok = flagOf(v, p.isWeightBased);
            break;
        case 9:
        case 12: {
            // A null unit type reads as 1 and a null sort order as 0. Another kind also passes
            // through the default, but `ok` is then false and the row is refused.
            std::optional<qint64> value;
            ok = optionalIntegerOf(v, value);
            (field == 9 ? p.unitType : p.sortOrder) = value.value_or(field == 9 ? 1 : 0);
            break;
        }
        case 10:
            ok = optionalNumberOf(v, p.defaultWeight);
            break;
        case 11:
            ok = optionalSharedTextOf(shared, v, p.weightUnit);
            break;
        case 13:
            ok = flagOf(v, p.isOpenItemPlaceholder);
            break;
        case 14:
            ok = optionalIntegerOf(v, p.kitchenId);
            break;
        case 15:
            ok = optionalSharedTextOf(shared, v, p.kitchenName);
            break;
        case 16:
            ok = optionalTextOf(v, p.barcode);
            break;
        case 17:
            ok = optionalSharedTextOf(shared, v, p.hsnSacCode);
            break;
        case 18:
            ok = optionalTextOf(v, p.shortCode);
            break;
        case 19:
            ok = optionalTextOf(v, p.pluCode);
            break;
        case 20:
            ok = optionalTextOf(v, p.sku);
            break;
        case 21:
            // The sync time may be null, unlike the creation time below. hasSynced then stays
            // false and the record's lastSyncedAt is left as it came in.
            ok = v.kind == Kind::text || v.kind == Kind::null;
            hasSynced = v.kind == Kind::text;
            syncedText = v.text;
            break;
        case 22:
            ok = v.kind == Kind::text;
            createdText = v.text;
            break;
        case 23:
            ok = optionalIntegerOf(v, p.itemNature);
            break;
        case 24:
            ok = optionalSharedTextOf(shared, v, p.genderCompatibility);
            break;
        case 25:
            ok = optionalSharedTextOf(shared, v, p.ageGroup);
            break;
        case 26:
            ok = optionalSharedTextOf(shared, v, p.brand);
            break;
        case 27:
            ok = optionalSharedTextOf(shared, v, p.color);
            break;
        case 28:
            ok = optionalFlagOf(v, p.trackInventory);
            break;
        case 29:
            ok = optionalIntegerOf(v, p.availableStock);
            break;
        case 30:
            ok = optionalFlagOf(v, p.isLowStock);
            break;
        case 31:
            ok = optionalIntegerOf(v, p.serviceDuration);
            break;
        case 32:
            ok = optionalIntegerOf(v, p.itemSubCategoryId);
            break;
        case 33:
            ok = optionalSharedTextOf(shared, v, p.caution);
            break;
        case 34:
            // From here some values reach beyond their token, so the helper takes the cursor and
            // must leave it after the whole value; otherwise the next name would be read from
            // inside the list or map.
            ok = orderTypesOf(cursor, v, p.orderTypes);
            break;
        case 35:
            ok = sharedMapOf(shared, cursor, v, p.extrasJson);
            break;
        case 36:
            ok = sharedMapOf(shared, cursor, v, p.modifierGroupsJson);
            break;
        case 37:
            ok = sharedMapOf(shared, cursor, v, p.itemAttributesJson);
            break;
        case 38:
            ok = sharedMapOf(shared, cursor, v, p.variationsJson);
            break;
        case 39:
            ok = sharedMapOf(shared, cursor, v, p.addonsJson);
            break;
        case 40:
            ok = optionalSharedTextOf(shared, v, p.taxType);
            break;
        case 41:
            // An unreadable tax group refuses the row, while unreadable section or outlet prices
            // below merely read as "none".
            ok = mapTextOf(shared, cursor, v, p.taxGroup, true);
            break;
        case 42:
            ok = optionalNumberOf(v, p.onlinePrice);
            break;
        case 43:
            ok = mapTextOf(shared, cursor, v, p.sectionPrices, false);
            break;
        case 44:
            ok = mapTextOf(shared, cursor, v, p.outletPrices, false);
            break;
        case 45:
            ok = flagOf(v, p.isCombo);
            break;
        case 46:
            ok = sharedMapOf(shared, cursor, v, p.comboGroupsJson);
            break;
        case 47:
            ok = sharedMapOf(shared, cursor, v, p.comboComponentsJson);
            break;
        default:
            ok = false;
        }
        if (!ok)
            return false;
    }

    // The date-times: as read when the row was written, or from their texts.
    std::optional<DateTimeValue> created;
    std::optional<DateTimeValue> synced;
    // A row that ends with its map is valid too; its date-times then come from the texts.
    if (!cursor.atEnd()) {
        Token aside;
        std::optional<Moment> createdMoment;
        std::optional<Moment> syncedMoment;
        // The notes must be exactly two date-times with nothing behind them. A null in either
        // place is allowed and leaves that moment empty.
        if (!cursor.next(aside) || aside.kind != Kind::list || aside.count != 2
            || !asideOf(cursor, createdMoment) || !asideOf(cursor, syncedMoment) || !cursor.atEnd())
            return false;
        if (createdMoment)
            created = dateTime(*createdMoment, 0);
        if (syncedMoment)
            synced = dateTime(*syncedMoment, 1);
    }
    // Covers both a row without notes and one whose creation time was noted as null. If the text
    // cannot be parsed either, the row is refused, because a product must have a creation time.
    if (!created)
        created = parsedDate(createdText);
    if (!created)
        return false;
    p.createdAt = *created;
    // The text decides whether there is a sync time at all: when it is null, a noted moment is
    // ignored.
    if (hasSynced) {
        if (!synced)
            synced = parsedDate(syncedText);
        if (!synced)
            return false;
        p.lastSyncedAt = synced;
    }
    return true;
}

namespace {

// `shared` is null for the free functions, and each name is then made anew; a Reader passes its
// tables so that repeated names are interned. Members may be set from a token of the wrong kind,
// but the record is dropped when the row is refused.
std::optional<core::ProductVariation> variationOf(std::string_view stored, Reader::Shared *shared)
{
    static constexpr std::array<std::string_view, 5> fields
        = {"id", "product_id", "name", "price_modifier", "is_default"};
    core::ProductVariation v;
    const bool ok = readSmallRow(stored, fields, [&v, shared](size_t field, const Token &t) {
        switch (field) {
        case 0:
            v.id = t.integer;
            return t.kind == Kind::integer;
        case 1:
            v.productId = t.integer;
            return t.kind == Kind::integer;
        case 2:
            if (t.kind != Kind::text)
                return false;
            v.name = shared ? sharedText(*shared, t.text) : qtext(t.text);
            return true;
        case 3: {
            // A null price modifier fits and reads as 0.0; a text or a flag is refused.
            std::optional<double> value;
            const bool fits = optionalNumberOf(t, value);
            v.priceModifier = value.value_or(0.0);
            return fits;
        }
        default:
            v.isDefault = t.integer == 1;
            return t.kind == Kind::integer;
        }
    });
    return ok ? std::optional(std::move(v)) : std::nullopt;
}

std::optional<core::ProductAddon> addonOf(std::string_view stored, Reader::Shared *shared)
{
    static constexpr std::array<std::string_view, 5> fields
        = {"id", "product_id", "name", "price", "is_available"};
    core::ProductAddon a;
    const bool ok = readSmallRow(stored, fields, [&a, shared](size_t field, const Token &t) {
        switch (field) {
        case 0:
            a.id = t.integer;
            return t.kind == Kind::integer;
        case 1:
            a.productId = t.integer;
            return t.kind == Kind::integer;
        case 2:
            if (t.kind != Kind::text)
                return false;
            a.name = shared ? sharedText(*shared, t.text) : qtext(t.text);
            return true;
        case 3:
            // Stricter than a variation's modifier: an add-on without a price refuses the row.
            return requiredNumberOf(t, a.price);
        default:
            a.isAvailable = t.integer == 1;
            return t.kind == Kind::integer;
        }
    });
    return ok ? std::optional(std::move(a)) : std::nullopt;
}

} // namespace

std::optional<core::ProductVariation> readVariation(std::string_view stored)
{
    return variationOf(stored, nullptr);
}

std::optional<core::ProductAddon> readAddon(std::string_view stored)
{
    return addonOf(stored, nullptr);
}

std::optional<core::ProductVariation> Reader::variation(std::string_view stored)
{
    // Names go into the same interning table as the texts of the products this Reader reads.
    return variationOf(stored, m_shared.get());
}

std::optional<core::ProductAddon> Reader::addon(std::string_view stored)
{
    return addonOf(stored, m_shared.get());
}

} // namespace product_rows
