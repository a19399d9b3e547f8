#include "core_package/services/database_service.h"

#include "core_package/json/iso_date_time.h"
#include "core_package/json/text_form.h"
#include "core_package/json/text_order.h"
#include "core_package/services/local_store_boxes.h"
#include "core_package/services/product_rows.h"
#include "kioskjson/json_text.h"
#include "platform/async/in_parts.h"
#include "platform/async/pool_work.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "platform/digest/content_digest.h"
#include "platform/env/crash_point.h"
#include "platform/folders/app_folders.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

using platform::BoxValueType;
using namespace local_store;

namespace {

// A stored flag is true only as the integer 1 (or a true boolean).
bool isOne(const core::json::Json &value)
{
    return (value.is_number_integer() && value.get<qint64>() == 1)
        || (value.is_boolean() && value.get<bool>());
}

bool isAvailableRow(const core::json::Json &row)
{
    if (!row.is_object())
        return false;
    const auto found = row.find("is_available");
    return found != row.end() && isOne(*found);
}

// The row's "name" for console lines, or the key's text when it has none.
QString rowLabel(const core::json::Json &row, const platform::BoxKey &key)
{
    if (row.is_object()) {
        const auto found = row.find("name");
        if (found != row.end() && !found->is_null())
            return core::json::textForm(*found);
    }
    return platform::boxKeyText(key);
}

// The owner of a variation or add-on row: the text before the first "_" of its key, which
// names the product as its decimal text. `number` is set when that text is an integer as
// QString::number writes it (so "05" and "+5" name no product 5), `text` otherwise.
struct Owner
{
    bool found = false;
    std::optional<qint64> number;
    QString text;
};

Owner ownerOf(std::string_view utf16be)
{
    const size_t units = utf16be.size() / 2;
    const auto unit = [&](size_t i) {
        return quint16((quint16(uchar(utf16be[2 * i])) << 8) | uchar(utf16be[2 * i + 1]));
    };
    size_t underscore = 0;
    while (underscore < units && unit(underscore) != u'_')
        ++underscore;
    if (underscore == units || underscore == 0)
        return {};
    Owner owner;
    owner.found = true;
    size_t i = 0;
    const bool negative = unit(0) == u'-';
    if (negative)
        i = 1;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    bool plain = i < underscore && !(unit(i) == u'0' && (underscore - i > 1 || negative));
    for (size_t d = i; plain && d < underscore; ++d) {
        const quint16 c = unit(d);
        if (c < u'0' || c > u'9' || magnitude > (limit - (c - u'0')) / 10) {
            plain = false;
            break;
        }
        magnitude = magnitude * 10 + (c - u'0');
    }
    if (plain) {
        owner.number = negative ? qint64(0 - magnitude) : qint64(magnitude);
        return owner;
    }
    owner.text = QString(qsizetype(underscore), Qt::Uninitialized);
    for (size_t d = 0; d < underscore; ++d)
        owner.text[qsizetype(d)] = QChar(unit(d));
    return owner;
}

QString textKeyOf(std::string_view utf16be)
{
    QString text(qsizetype(utf16be.size() / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(quint16((quint16(uchar(utf16be[2 * i])) << 8) | uchar(utf16be[2 * i + 1])));
    return text;
}

// A stored row the fast readers leave aside, as its JSON value.
core::json::Json treeOf(const platform::Box &box, std::string_view stored)
{
    core::json::Json value
        = core::json::Json::from_cbor(stored.begin(), stored.end(), false, false);
    if (value.is_discarded())
        throw platform::BoxStoreError(
            "Box \"" + box.name().toStdString() + "\" holds a value that cannot be read");
    return value;
}

// A hash's result as stored beside the rows (QCryptographicHash or platform::ContentDigest).
template<class Hash>
QByteArray signatureOf(const Hash &hash)
{
    return hash.result().toHex();
}

// Hands the heap's free memory back to the system (glibc keeps it otherwise).
void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

struct DatabaseService::MenuBoxes
{
    platform::Box &products;
    platform::Box &variations;
    platform::Box &addons;
    platform::Box &barcodes;
    platform::Box &pluCodes;
};

DatabaseService::MenuBoxes DatabaseService::_menuBoxes()
{
    return MenuBoxes {
        _box(kProducts), _box(kVariations), _box(kAddons), _box(kBarcodeIndex), _box(kPluIndex)};
}

// One box's part of a menu save: `write` fills the staged copy (empty, or a copy of the rows
// when `fromEmpty` is false), `onCommit` runs in the transaction that makes it the box's.
namespace {

// Menus of this many products or more are made into rows in a few threads of the pool.
constexpr qsizetype kRowsEncodedInOneGo = 512;
constexpr int kRowEncodingParts = 8;

// A row with its key (a variation or an add-on of a product).
struct OwnedRow
{
    QString key;
    std::string row;
};

// A product's rows as the writer makes them: its own row, where the parts of it that the menu's
// signature covers lie (offset and length), and its variations' and add-ons' rows.
struct EncodedProduct
{
    std::string row;
    std::array<std::pair<size_t, size_t>, 3> lasting {};
    std::vector<OwnedRow> variations;
    std::vector<OwnedRow> addons;
};

} // namespace

struct DatabaseService::EncodedRows : std::vector<EncodedProduct>
{
    using std::vector<EncodedProduct>::vector;
};

namespace {

// Makes the rows of products [begin, end) into `encoded`, each at its product's place, with a
// copy of `writer` (its time of writing); any thread: it reads only the records it is given.
template<class Rows>
void encodeStretch(const product_rows::Writer &writer, const QList<core::Product> &products,
    qsizetype begin, qsizetype end, Rows &encoded)
{
    product_rows::Writer stretchWriter = writer;
    // Rows of one menu are much alike in size: each starts with room for a little more than
    // the last one took, rather than growing by steps as it is written.
    size_t lastSize = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const core::Product &product = products[i];
        EncodedProduct &made = encoded[size_t(i)];
        made.row.reserve(lastSize + lastSize / 4);
        stretchWriter.product(product, made.row);
        lastSize = made.row.size();
        const auto parts = stretchWriter.lastingParts(made.row);
        for (size_t k = 0; k < parts.size(); ++k)
            made.lasting[k] = {size_t(parts[k].data() - made.row.data()), parts[k].size()};
        const QString owner = QString::number(product.id) + QLatin1Char('_');
        if (product.variations) {
            for (const core::ProductVariation &variation : *product.variations) {
                OwnedRow entry {owner + QString::number(variation.id), {}};
                stretchWriter.variation(variation, entry.row);
                made.variations.push_back(std::move(entry));
            }
        }
        if (product.addons) {
            for (const core::ProductAddon &addon : *product.addons) {
                OwnedRow entry {owner + QString::number(addon.id), {}};
                stretchWriter.addon(addon, entry.row);
                made.addons.push_back(std::move(entry));
            }
        }
    }
}

} // namespace

struct DatabaseService::StagedBox
{
    platform::Box *box = nullptr;
    bool fromEmpty = true;
    std::function<void()> write;
    std::function<void()> onCommit;
};

bool DatabaseService::_menuBoxesWhole()
{
    const MenuBoxes boxes = _menuBoxes();
    const qint64 stored = boxes.products.generation();
    return boxes.variations.generation() == stored && boxes.addons.generation() == stored
        && boxes.barcodes.generation() == stored && boxes.pluCodes.generation() == stored;
}

QCoro::Task<QByteArray> DatabaseService::storedProductsSource()
{
    try {
        co_await _ensureInitialized();
        if (!_menuBoxesWhole())
            co_return QByteArray();
        platform::Box &products = _box(kProducts);
        if (products.meta(kSignature).value_or(QByteArray()).isEmpty())
            co_return QByteArray();
        co_return products.meta(kSourceSignature).value_or(QByteArray());
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: the menu's source cannot be read:" << describe(error);
    }
    co_return QByteArray();
}

QCoro::Task<std::shared_ptr<DatabaseService::EncodedRows>> DatabaseService::_encodeProducts(
    QList<core::Product> products)
{
    auto encoded = std::make_shared<EncodedRows>(size_t(products.size()));
    // One writer's time of writing for every row; each stretch writes with a copy of it.
    const product_rows::Writer writer;
    const qsizetype count = products.size();
    if (count < kRowsEncodedInOneGo) {
        encodeStretch(writer, products, 0, count, *encoded);
        co_return encoded;
    }
    const int parts = std::clamp(QThread::idealThreadCount(), 1, kRowEncodingParts);
    std::vector<QFuture<void>> made;
    made.reserve(size_t(parts));
    for (int part = 0; part < parts; ++part) {
        const qsizetype begin = count * part / parts;
        const qsizetype end = count * (part + 1) / parts;
        made.push_back(platform::runOnPool([writer, products, begin, end, encoded] {
            encodeStretch(writer, products, begin, end, *encoded);
        }));
    }
    auto encoding = platform::allInOrder(std::move(made));
    co_await std::move(encoding);
    co_return encoded;
}

void DatabaseService::_planProducts(const QList<core::Product> &products, const QByteArray &source,
    EncodedRows &encoded, std::vector<StagedBox> &plan)
{
    const MenuBoxes boxes = _menuBoxes();

    // Every row is written straight from its record (made ahead, in page order); the signature
    // covers all of them but their times of writing and of creation.
    platform::ContentDigest hash;
    hash.addData(QByteArrayView("menu rows 3"));
    using Kept = std::vector<std::pair<platform::BoxKey, std::string>>;
    // What the staged copies are filled with, kept until the save ends.
    struct Rows
    {
        QList<core::Product> products;
        std::vector<std::string> productRows;
        std::vector<OwnedRow> variationRows;
        std::vector<OwnedRow> addonRows;
        Kept keptProducts;
        Kept keptVariations;
        Kept keptAddons;
    };
    const auto rows = std::make_shared<Rows>();
    rows->products = products;
    std::vector<std::string> &productRows = rows->productRows;
    productRows.resize(size_t(products.size()));
    std::vector<OwnedRow> &variationRows = rows->variationRows;
    std::vector<OwnedRow> &addonRows = rows->addonRows;
    QSet<qint64> incoming;
    incoming.reserve(products.size());
    for (qsizetype i = 0; i < products.size(); ++i) {
        incoming.insert(products[i].id);
        EncodedProduct &made = encoded[size_t(i)];
        std::string &row = productRows[size_t(i)];
        row = std::move(made.row);
        for (const auto &[offset, length] : made.lasting)
            hash.addData(QByteArrayView(row.data() + offset, qsizetype(length)));
        for (OwnedRow &entry : made.variations) {
            hash.addData(QByteArrayView("v"));
            hash.addData(QByteArrayView(entry.row.data(), qsizetype(entry.row.size())));
            variationRows.push_back(std::move(entry));
        }
        for (OwnedRow &entry : made.addons) {
            hash.addData(QByteArrayView("a"));
            hash.addData(QByteArrayView(entry.row.data(), qsizetype(entry.row.size())));
            addonRows.push_back(std::move(entry));
        }
    }
    const QByteArray signature = signatureOf(hash);
    if (_menuBoxesWhole() && boxes.products.meta(kSignature) == signature) {
        qInfo().noquote() << "LocalStore: the stored menu is the same;" << products.size()
                          << "products not written again";
        // The rows stand (and so does what they were made from); a new source is noted.
        if (!source.isEmpty()
            && boxes.products.meta(kSourceSignature).value_or(QByteArray()) != source)
            boxes.products.inTransaction([&] { boxes.products.setMeta(kSourceSignature, source); });
        return;
    }

    // The products that were or will be stored: their variation and add-on rows are replaced;
    // rows of other owners stay.
    QSet<qint64> touched = incoming;
    boxes.products.forEachRaw([&](const platform::Box::RawRow &row) {
        if (!row.textKey)
            touched.insert(row.integerKey);
    });
    const auto keepOthers = [&](platform::Box &box) {
        std::vector<std::pair<platform::BoxKey, std::string>> kept;
        box.forEachRaw([&](const platform::Box::RawRow &row) {
            if (!row.textKey) {
                kept.emplace_back(row.integerKey, std::string(row.value));
                return;
            }
            const Owner owner = ownerOf(row.textKeyBytes);
            if (owner.number && touched.contains(*owner.number))
                return;
            kept.emplace_back(textKeyOf(row.textKeyBytes), std::string(row.value));
        });
        return kept;
    };
    rows->keptVariations = keepOthers(boxes.variations);
    rows->keptAddons = keepOthers(boxes.addons);
    boxes.products.forEachRaw([&](const platform::Box::RawRow &row) {
        if (row.textKey)
            rows->keptProducts.emplace_back(textKeyOf(row.textKeyBytes), std::string(row.value));
    });
    const auto ownedRows
        = [](platform::Box &box, const Kept &kept, const std::vector<OwnedRow> &owned) {
              // In the order of their keys, as the products' rows are.
              std::vector<std::pair<platform::BoxKey, std::string_view>> all;
              all.reserve(kept.size() + owned.size());
              for (const auto &[key, value] : kept)
                  all.emplace_back(key, value);
              for (const OwnedRow &row : owned)
                  all.emplace_back(row.key, row.row);
              std::stable_sort(all.begin(), all.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
              for (const auto &[key, value] : all)
                  box.putEncoded(key, value);
          };
    platform::Box *variations = &boxes.variations;
    platform::Box *addons = &boxes.addons;
    platform::Box *productsBox = &boxes.products;
    plan.push_back({productsBox, true,
        [rows, productsBox] {
            for (const auto &[key, value] : rows->keptProducts)
                productsBox->putEncoded(key, value);
            // Read through a const list: the list is shared with the caller, and a write access
            // would copy every product.
            const QList<core::Product> &products = rows->products;
            // In the order of their keys: each row then goes at the end of the table, filling
            // its pages one after another, where rows in the menu's order land all over it.
            std::vector<qsizetype> order(size_t(products.size()));
            std::iota(order.begin(), order.end(), qsizetype(0));
            std::stable_sort(order.begin(), order.end(),
                [&products](qsizetype a, qsizetype b) { return products[a].id < products[b].id; });
            for (const qsizetype i : order)
                productsBox->putEncoded(products[i].id, rows->productRows[size_t(i)]);
        },
        [productsBox, signature, source] {
            productsBox->setMeta(kSignature, signature);
            productsBox->setMeta(kSourceSignature, source);
        }});
    plan.push_back({variations, true,
        [rows, variations, ownedRows] {
            ownedRows(*variations, rows->keptVariations, rows->variationRows);
        },
        {}});
    plan.push_back({addons, true,
        [rows, addons, ownedRows] { ownedRows(*addons, rows->keptAddons, rows->addonRows); }, {}});
    const auto index = [&](platform::Box &box, auto codeOf) {
        platform::Box *target = &box;
        plan.push_back({target, true,
            [rows, target, codeOf] {
                for (const core::Product &product : std::as_const(rows->products)) {
                    const std::optional<QString> &code = codeOf(product);
                    if (code && !code->isEmpty())
                        target->put(*code, core::json::Json(product.id));
                }
            },
            {}});
    };
    index(
        boxes.barcodes, [](const core::Product &p) -> const auto & { return p.barcode; });
    index(
        boxes.pluCodes, [](const core::Product &p) -> const auto & { return p.pluCode; });
}

quint64 DatabaseService::productsStamp() const
{
    if (!isInitialized())
        return 0;
    quint64 stamp = 0;
    for (const char *name : {kProducts, kVariations, kAddons}) {
        const QString boxName = QString::fromLatin1(name);
        if (!m_store->isBoxOpen(boxName))
            return 0;
        stamp = std::max(stamp, m_store->box(boxName).changeStamp());
    }
    return stamp;
}

QCoro::Task<QList<core::Product>> DatabaseService::getProducts()
{
    co_await _ensureInitialized();
    const MenuBoxes boxes = _menuBoxes();

    struct Taken
    {
        bool textKey = false;
        qint64 id = 0;
        QString key;
        // Whether the row is in the stored form, read in place; its JSON value otherwise.
        bool read = false;
        Json row;
        qint64 sortOrder = 0;
        QString name;
    };
    // The rows as the box gives them, in its order: their values are copied out of the box so
    // that a large menu is read a few parts at once. The copies go into blocks that are never
    // moved (a growing buffer would copy them again and again).
    struct Raw
    {
        bool textKey = false;
        qint64 id = 0;
        QString key;
        std::string_view value;
    };
    // One run of rows read into records (a place kept for each row left to its JSON value),
    // the unavailable ones left out. Each run has a reader of its own.
    struct Part
    {
        std::vector<Raw> raws;
        std::vector<Taken> taken;
        std::vector<core::Product> records;
    };
    const auto readPart = [&boxes](Part &part) {
        product_rows::Reader reader;
        part.taken.reserve(part.raws.size());
        part.records.reserve(part.raws.size());
        for (Raw &raw : part.raws) {
            const std::string_view value = raw.value;
            Taken entry;
            entry.textKey = raw.textKey;
            entry.id = raw.id;
            entry.key = std::move(raw.key);
            core::Product &product = part.records.emplace_back(reader.blank());
            if (reader.product(value, product)) {
                if (!product.isAvailable) {
                    part.records.pop_back();
                    continue;
                }
                entry.sortOrder = product.sortOrder;
                entry.name = product.name;
                entry.read = true;
                part.taken.push_back(std::move(entry));
                continue;
            }
            // Left to the record's own reader below, from the row's JSON value: the half-read
            // record is replaced there.
            Json row = treeOf(boxes.products, value);
            if (row.is_null() || !isAvailableRow(row)) {
                part.records.pop_back();
                continue;
            }
            const auto sort = row.find("sort_order");
            if (sort != row.end() && sort->is_number())
                entry.sortOrder
                    = sort->is_number_integer() ? sort->get<qint64>() : qint64(sort->get<double>());
            const auto name = row.find("name");
            if (name != row.end() && !name->is_null())
                entry.name = core::json::textForm(*name);
            entry.row = std::move(row);
            part.taken.push_back(std::move(entry));
        }
        part.raws = {};
    };
    // A large menu in up to eight runs of 2,500 rows or more (no more than the cores). Each run
    // but the last is read on a thread of its own as soon as its rows are copied, while this
    // thread copies the next; the last is read here. The parts never move while they are read,
    // and every thread has ended before they and the blocks go.
    constexpr size_t kLeastRun = 2500;
    const size_t expected = size_t(std::max<qint64>(0, boxes.products.size()));
    const size_t runs = platform::partsFor(expected, kLeastRun, 8);
    const size_t runLength = std::max(kLeastRun, (expected + runs - 1) / runs);
    constexpr size_t kBlockBytes = size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::deque<Part> parts(1);
    parts.back().raws.reserve(std::min(runLength, expected));
    std::vector<std::future<void>> reading;
    char *room = nullptr;
    size_t roomLeft = 0;
    boxes.products.forEachRaw([&](const platform::Box::RawRow &stored) {
        if (product_rows::isNull(stored.value))
            return;
        if (!room || stored.value.size() > roomLeft) {
            roomLeft = std::max(kBlockBytes, stored.value.size());
            room = blocks.emplace_back(std::make_unique_for_overwrite<char[]>(roomLeft)).get();
        }
        std::memcpy(room, stored.value.data(), stored.value.size());
        Part &current = parts.back();
        Raw &raw = current.raws.emplace_back();
        raw.textKey = stored.textKey;
        raw.id = stored.integerKey;
        if (stored.textKey)
            raw.key = textKeyOf(stored.textKeyBytes);
        raw.value = std::string_view(room, stored.value.size());
        room += stored.value.size();
        roomLeft -= stored.value.size();
        if (current.raws.size() == runLength) {
            reading.push_back(
                std::async(std::launch::async, [&readPart, &current] { readPart(current); }));
            parts.emplace_back().raws.reserve(runLength);
        }
    });
    platform::FirstFailure failure;
    try {
        readPart(parts.back());
    } catch (...) {
        failure.note(std::current_exception());
    }
    platform::waitForEach(reading, failure);
    failure.raise();
    blocks.clear();
    // The rows taken, numbered across the parts in the box's order; they stay in their parts
    // until each is moved once, into its place in the menu's order.
    std::vector<Taken *> taken;
    std::vector<core::Product *> recordAt;
    {
        size_t total = 0;
        for (const Part &part : parts)
            total += part.taken.size();
        taken.reserve(total);
        recordAt.reserve(total);
        for (Part &part : parts) {
            for (size_t i = 0; i < part.taken.size(); ++i) {
                taken.push_back(&part.taken[i]);
                recordAt.push_back(&part.records[i]);
            }
        }
    }
    if (taken.empty())
        co_return QList<core::Product>();
    product_rows::Reader reader;
    // The order of the result, sorted without moving the records.
    std::vector<quint32> order(taken.size());
    for (size_t i = 0; i < taken.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(), [&taken](quint32 x, quint32 y) {
        const Taken &a = *taken[x];
        const Taken &b = *taken[y];
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return core::json::codeUnitLess(a.name, b.name);
    });

    // Variation and add-on rows find their product by its integer key.
    QHash<qint64, qsizetype> indexById;
    QHash<QString, qsizetype> indexByText;
    indexById.reserve(qsizetype(taken.size()));
    for (size_t i = 0; i < taken.size(); ++i) {
        if (taken[i]->textKey)
            indexByText.insert(taken[i]->key, qsizetype(i));
        else
            indexById.insert(taken[i]->id, qsizetype(i));
    }
    // The rows of one product lie together in key order: the last owner met is tried first (the
    // owner's place is the same whichever box its row is in).
    std::optional<qint64> lastOwner;
    qsizetype lastIndex = -1;
    const auto ownerIndex = [&](const platform::Box::RawRow &stored) -> qsizetype {
        if (!stored.textKey || product_rows::isNull(stored.value))
            return -1;
        const Owner owner = ownerOf(stored.textKeyBytes);
        if (!owner.found)
            return -1;
        if (owner.number && owner.number == lastOwner)
            return lastIndex;
        if (owner.number) {
            lastOwner = owner.number;
            lastIndex = -1;
            const auto found = indexById.constFind(*owner.number);
            if (found != indexById.constEnd())
                return lastIndex = *found;
            // A product kept under the text of its number.
            return lastIndex = indexByText.value(QString::number(*owner.number), -1);
        }
        return indexByText.value(owner.text, -1);
    };
    std::vector<QList<core::ProductVariation>> variations(taken.size());
    std::vector<QList<core::ProductAddon>> addons(taken.size());
    // An unreadable variation or add-on row fails the whole read: a product shown without a
    // size it has would be sold wrongly.
    boxes.variations.forEachRaw([&](const platform::Box::RawRow &stored) {
        const qsizetype index = ownerIndex(stored);
        if (index < 0)
            return;
        if (auto variation = reader.variation(stored.value)) {
            variations[size_t(index)].append(std::move(*variation));
            return;
        }
        const Json row = treeOf(boxes.variations, stored.value);
        if (!row.is_null())
            variations[size_t(index)].append(core::ProductVariation::fromDatabase(row));
    });
    boxes.addons.forEachRaw([&](const platform::Box::RawRow &stored) {
        const qsizetype index = ownerIndex(stored);
        if (index < 0)
            return;
        if (auto addon = reader.addon(stored.value)) {
            if (addon->isAvailable)
                addons[size_t(index)].append(std::move(*addon));
            return;
        }
        const Json row = treeOf(boxes.addons, stored.value);
        if (!row.is_null() && isAvailableRow(row))
            addons[size_t(index)].append(core::ProductAddon::fromDatabase(row));
    });

    QList<core::Product> records;
    records.reserve(qsizetype(taken.size()));
    for (const quint32 i : order) {
        core::Product &product = *recordAt[i];
        const Taken &entry = *taken[i];
        if (!entry.read) {
            try {
                product = core::Product::fromDatabase(entry.row);
            } catch (const std::exception &error) {
                const platform::BoxKey key
                    = entry.textKey ? platform::BoxKey(entry.key) : platform::BoxKey(entry.id);
                qWarning().noquote() << "LocalStore: product" << rowLabel(entry.row, key)
                                     << "cannot be read:" << describe(error);
                continue;
            }
        }
        product.variations = std::move(variations[i]);
        product.addons = std::move(addons[i]);
        records.append(std::move(product));
    }
    // What is left in the parts (the records moved out, the rows taken) is let go on the pool:
    // on this thread that would be a pass over every record again.
    platform::runOnPool([parts = std::move(parts)]() mutable { parts.clear(); });
    co_return records;
}

void DatabaseService::_planCategories(
    const QList<core::Category> &categories, std::vector<StagedBox> &plan)
{
    platform::Box &box = _box(kCategories);
    for (const core::Category &category : categories) {
        qInfo().noquote() << "LocalStore: category" << category.id << category.name
                          << (category.isActive ? "active" : "inactive");
    }
    auto rows = std::make_shared<std::vector<std::pair<qint64, Json>>>();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("category rows 2"));
    for (const core::Category &category : categories) {
        if (category.id == 0)
            continue;
        Json row = category.toDatabase();
        // The times of writing and of reading from the server are not the menu's.
        Json signed_ = row;
        signed_.erase("last_synced_at");
        signed_.erase("created_at");
        hash.addData(QByteArrayView(QByteArray::number(category.id)));
        hash.addData(core::json::dumpUtf8(signed_));
        rows->emplace_back(category.id, std::move(row));
    }
    const QByteArray signature = signatureOf(hash);
    if (box.meta(kSignature) == signature) {
        qInfo().noquote() << "LocalStore: the stored categories are the same; not written again";
        return;
    }
    qInfo().noquote() << "LocalStore: saving" << rows->size() << "category rows";
    platform::Box *target = &box;
    plan.push_back({target, true,
        [target, rows] {
            for (const auto &[id, row] : *rows)
                target->put(id, row);
        },
        [target, signature] {
            target->setMeta(kSignature, signature);
        }});
}

QCoro::Task<void> DatabaseService::saveCategories(QList<core::Category> categories)
{
    MenuSave save;
    save.categories = std::move(categories);
    co_await saveMenu(std::move(save));
}

QCoro::Task<void> DatabaseService::saveProducts(QList<core::Product> products)
{
    MenuSave save;
    save.products = std::move(products);
    co_await saveMenu(std::move(save));
}

QCoro::Task<void> DatabaseService::saveMenu(MenuSave save)
{
    co_await _ensureInitialized();
    // The service may go (at the end of the process) while the rows are made off the loop.
    const std::shared_ptr<bool> alive = m_alive;
    std::vector<StagedBox> plan;
    if (save.categories)
        _planCategories(*save.categories, plan);
    if (save.products) {
        auto encoding = _encodeProducts(*save.products);
        const std::shared_ptr<EncodedRows> encoded = co_await std::move(encoding);
        if (!*alive)
            throw std::runtime_error("the local store was closed during the save");
        _planProducts(*save.products, save.productsSource.value_or(QByteArray()), *encoded, plan);
    } else if (save.productsSource)
        qInfo().noquote() << "LocalStore: the stored products are made from the same replies;"
                             " not made or written again";
    // Branch settings and special groups the boxes already hold as they are, and nothing else
    // beside them, are not written again: an unchanged menu writes nothing.
    if (save.branchSettings) {
        platform::Box *box = &_box(kBranchSettings);
        const auto settings = std::make_shared<BranchSettings>(std::move(*save.branchSettings));
        const QString key = QString::number(settings->branchId);
        if (box->get(key) != std::optional<Json>(settings->settings)) {
            plan.push_back(
                {box, false, [box, settings, key] { box->put(key, settings->settings); }, {}});
        }
    }
    if (save.specialGroups != SpecialGroupsChange::keep) {
        platform::Box *box = &_box(kSpecialGroups);
        std::function<void()> write;
        bool same = box->size() == 0;
        if (save.specialGroups == SpecialGroupsChange::replace && save.specialGroupsSnapshot) {
            const auto text = std::make_shared<Json>(
                core::json::toJson(core::json::dump(save.specialGroupsSnapshot->toJson())));
            same = box->size() == 1
                && box->get(QString::fromLatin1(kSnapshotKey)) == std::optional<Json>(*text);
            write = [box, text] {
                box->put(QString::fromLatin1(kSnapshotKey), *text);
            };
        }
        if (!same)
            plan.push_back({box, true, std::move(write), {}});
    }
    if (plan.empty())
        co_return;
    if (plan.size() == 1) {
        // One box changes alone in one transaction.
        const StagedBox &part = plan.front();
        part.box->inTransaction([&] {
            if (part.fromEmpty)
                part.box->clear();
            if (part.write)
                part.write();
            if (part.onCommit)
                part.onCommit();
        });
        part.box->flush();
        co_return;
    }

    // Every box is staged under the next generation; the one write that makes it the menu's
    // generation is the point from which the new menu stands. A kill before it leaves the old
    // menu (the staged rows are dropped at the next open), one after it the new one (they are
    // put in place at the next open).
    _openBoxSafe(QString::fromLatin1(kProducts), BoxValueType::map);
    platform::Box &products = _box(kProducts);
    const qint64 generation = std::max(_menuGeneration(), products.generation()) + 1;
    for (const StagedBox &part : plan) {
        part.box->stage(
            generation, part.fromEmpty, part.write ? part.write : [] {});
        platform::crashPoint(("staged " + part.box->name().toStdString()).c_str());
    }
    const auto productsPart = std::find_if(
        plan.begin(), plan.end(), [&](const StagedBox &part) { return part.box == &products; });
    const auto makeCurrent = [&] {
        products.setMeta(kMenuGeneration, QByteArray::number(generation));
    };
    if (productsPart != plan.end()) {
        products.commitStaged([&] {
            if (productsPart->onCommit)
                productsPart->onCommit();
            makeCurrent();
        });
    } else {
        products.inTransaction(makeCurrent);
    }
    platform::crashPoint("menu generation");
    for (const StagedBox &part : plan) {
        if (part.box == &products)
            continue;
        part.box->commitStaged(part.onCommit ? part.onCommit : [] {});
        platform::crashPoint(("committed " + part.box->name().toStdString()).c_str());
    }
    // The new menu stands: it is in the boxes' logs, which a kill no longer undoes. The logs are
    // made safe on the disk (synced side by side, off this thread) while the kiosk goes on, and
    // the boxes' files take the rows from the logs once they are synced, in the background;
    // closing a box waits for both. A checkpoint running beside the syncs would slow them: its
    // writes to the box files go to the disk with the first sync that commits the file system's
    // journal.
    const size_t boxes = plan.size();
    std::vector<QFuture<void>> syncing;
    syncing.reserve(boxes);
    QStringList written;
    for (const StagedBox &part : plan) {
        syncing.push_back(part.box->syncLogOffThread());
        written.append(part.box->name());
    }
    if (save.products) {
        // The rows made for the save and the records they came from are let go now, on the
        // pool rather than on this thread, which goes on with what waited for the save; the
        // heap they took is given back rather than kept for the life of the process.
        platform::runOnPool([plan = std::move(plan), save = std::move(save)]() mutable {
            plan.clear();
            save = MenuSave();
            releaseFreedHeap();
        });
    }
    _settleLogsInBackground(std::move(syncing), std::move(written), generation);
    qInfo().noquote() << "LocalStore: saved the menu's generation" << generation << "in" << boxes
                      << "boxes";
}

QCoro::Task<void> DatabaseService::_settleLogsInBackground(
    std::vector<QFuture<void>> syncing, QStringList written, qint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    platform::BoxStore *const store = m_store;
    try {
        auto synced = platform::allInOrder(std::move(syncing));
        co_await std::move(synced);
    } catch (const std::exception &error) {
        // The rows stand for this run; a power cut may take them back to the menu before.
        qWarning().noquote() << "LocalStore: the menu's generation" << generation
                             << "is saved but not yet safe on the disk:" << describe(error);
    }
    // The boxes as they are now: one may have been cleared and opened anew meanwhile.
    if (*alive) {
        for (const QString &name : std::as_const(written)) {
            if (store->isBoxOpen(name))
                store->box(name).flushInBackground();
        }
    }
}

QCoro::Task<QList<core::Category>> DatabaseService::getCategories()
{
    co_await _ensureInitialized();
    QList<core::Category> result;
    _box(kCategories).forEach([&](const platform::BoxKey &key, const Json &row) {
        if (row.is_null())
            return;
        try {
            core::Category category = core::Category::fromDatabase(row);
            if (category.isActive)
                result.append(std::move(category));
        } catch (const std::exception &error) {
            qWarning().noquote() << "LocalStore: category" << rowLabel(row, key)
                                 << "cannot be read:" << describe(error);
        }
    });
    std::stable_sort(
        result.begin(), result.end(), [](const core::Category &a, const core::Category &b) {
            if (a.sortOrder != b.sortOrder)
                return a.sortOrder < b.sortOrder;
            return core::json::codeUnitLess(a.name, b.name);
        });
    co_return result;
}

QCoro::Task<void> DatabaseService::saveBranchSettings(qint64 branchId, Json settings)
{
    MenuSave save;
    save.branchSettings = BranchSettings {branchId, std::move(settings)};
    co_await saveMenu(std::move(save));
}

QCoro::Task<std::optional<core::json::Json>> DatabaseService::getBranchSettings(qint64 branchId)
{
    co_await _ensureInitialized();
    auto value = _box(kBranchSettings).get(QString::number(branchId));
    if (!value || !value->is_object())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<void> DatabaseService::setSyncMetadata(QString key, QString value)
{
    co_await _ensureInitialized();
    _box(kSyncMetadata).put(key, core::json::toJson(value));
}

QCoro::Task<void> DatabaseService::updateLastSyncTime(QString entityName)
{
    co_await setSyncMetadata(entityName + QStringLiteral("_last_sync"),
        core::json::isoText(platform::Clock::current().now().toLocalTime()));
}

QCoro::Task<std::optional<core::SpecialGroupsSnapshot>> DatabaseService::getSpecialGroupsSnapshot(
    qint64 branchId)
{
    try {
        co_await _ensureInitialized();
        const auto stored = _box(kSpecialGroups).get(QString::fromLatin1(kSnapshotKey));
        if (!stored || !stored->is_string())
            co_return std::nullopt;
        const QString text = core::json::textOf(*stored);
        if (text.isEmpty())
            co_return std::nullopt;
        const auto decoded = core::json::tryParse(text);
        if (!decoded || !decoded->is_object())
            co_return std::nullopt;
        auto snapshot = core::SpecialGroupsSnapshot::tryFromJson(*decoded);
        if (!snapshot || snapshot->branchId != branchId)
            co_return std::nullopt;
        co_return snapshot;
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: special groups cannot be read:" << describe(error);
    }
    co_return std::nullopt;
}

QCoro::Task<void> DatabaseService::saveSpecialGroupsSnapshot(core::SpecialGroupsSnapshot snapshot)
{
    MenuSave save;
    save.specialGroups = SpecialGroupsChange::replace;
    save.specialGroupsSnapshot = std::move(snapshot);
    co_await saveMenu(std::move(save));
}

QCoro::Task<void> DatabaseService::clearSpecialGroups()
{
    MenuSave save;
    save.specialGroups = SpecialGroupsChange::clear;
    co_await saveMenu(std::move(save));
}
