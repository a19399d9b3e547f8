#pragma once

#include "core_package/models/product.h"

#include <QByteArray>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The stored form of the menu's rows in the local store: each row is the CBOR of the same map
// that the records' toDatabase gives (the 48-entry product row, the variation and add-on rows),
// written straight from the record without a JSON tree, and read straight into the record.
//
// A product row is followed by a second CBOR item with its two date-times as they were read
// from their texts when the row was written, so that reading the row converts no local time.
// Readers of the row as JSON (the box's own reader, the box printer) take the first item only.
namespace product_rows {

// Writes the rows. `lastSyncedText` and `lastSynced` are the time of the save, once for all.
class Writer
{
public:
    Writer();
    void product(const core::Product &product, std::string &out);
    void variation(const core::ProductVariation &variation, std::string &out);
    void addon(const core::ProductAddon &addon, std::string &out);
    // The text of "last_synced_at" in every row this writer makes.
    const QString &lastSyncedText() const { return m_lastSyncedText; }

    // The last JSON text written for a field, with the value it was made from.
    struct TextMemo
    {
        core::json::OptionalLazyJson value;
        std::string encoded;
    };
    // The parts of the last product row that are the same whenever the same menu item is
    // written: all but the values of "last_synced_at" and "created_at" (records made from a
    // server reply are created when they are read) and the notes after the row.
    std::array<std::string_view, 3> lastingParts(const std::string &row) const
    {
        return {std::string_view(row).substr(0, m_syncedBegin),
            std::string_view(row).substr(m_syncedEnd, m_createdBegin - m_syncedEnd),
            std::string_view(row).substr(m_createdEnd, m_notesBegin - m_createdEnd)};
    }

private:
    QString m_lastSyncedText;
    QByteArray m_lastSyncedUtf8;
    std::optional<core::json::DateTimeValue> m_lastSynced;
    // The last "created_at" read, as menus give most products one creation time.
    size_t m_syncedBegin = 0;
    size_t m_syncedEnd = 0;
    size_t m_createdBegin = 0;
    size_t m_createdEnd = 0;
    size_t m_notesBegin = 0;
    QString m_createdText;
    std::optional<core::json::DateTimeValue> m_created;
    // The notes after the row, written once for each "created_at": a local date-time's instant
    // costs a look at the system's time zone, under a lock that every thread writing rows shares.
    std::string m_notes;
    std::array<TextMemo, 3> m_jsonTexts; // tax group, section prices, outlet prices
};

// The records of stored rows. None when the row is not in the form the writer gives (another
// kind of value in a field, a missing or extra entry): the caller reads such a row through
// its JSON form, which raises what the record's reader raises.
std::optional<core::Product> readProduct(std::string_view stored);

// Reads many product rows: rows written together share their date-times, which are made
// once (a local date-time costs a look at the system's time zone), and the texts and small maps
// that repeat across a menu (units, kitchens, tax types, variation and add-on names, extras)
// are decoded once and shared between the records.
class Reader
{
public:
    Reader();
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    std::optional<core::Product> product(std::string_view stored);
    // Reads the row into `out`, a copy of blank(); false when the row is not in the writer's
    // form (`out` is then half filled and to be dropped). Every member a row gives is set.
    bool product(std::string_view stored, core::Product &out);
    // A record with the defaults of a new one, made once: copying it is cheaper than making a
    // record, whose creation time looks at the clock and the time zone.
    const core::Product &blank() const { return m_blank; }

    std::optional<core::ProductVariation> variation(std::string_view stored);
    std::optional<core::ProductAddon> addon(std::string_view stored);

    struct Moment
    {
        qint64 msecs = 0;
        bool utc = false;
        int microsecond = 0;
        friend bool operator==(const Moment &, const Moment &) = default;
    };

    // The reader's tables of shared texts and maps.
    struct Shared;

private:
    const core::json::DateTimeValue &dateTime(const Moment &moment, int slot);

    core::Product m_blank;
    std::array<std::optional<Moment>, 2> m_moments;
    std::array<core::json::DateTimeValue, 2> m_values;
    std::unique_ptr<Shared> m_shared;
};
std::optional<core::ProductVariation> readVariation(std::string_view stored);
std::optional<core::ProductAddon> readAddon(std::string_view stored);

// Whether the stored value is the null value.
bool isNull(std::string_view stored);

} // namespace product_rows
