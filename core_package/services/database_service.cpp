#include "core_package/services/database_service.h"

#include "core_package/json/iso_date_time.h"
#include "core_package/json/text_form.h"
#include "core_package/json/text_order.h"
#include "core_package/services/product_rows.h"
#include "kioskjson/json_text.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "platform/folders/app_folders.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

using platform::BoxValueType;

namespace {

bool g_initialized = false;
// Set while an initialisation runs: a second caller waits for it rather than making a second
// encryption key beside the first.
bool g_initializing = false;
// The menu boxes' unfinished save has been finished or undone in this run.
bool g_menuRecovered = false;
bool g_checking = false;
bool g_credentialsOpening = false;
// Boxes whose integrity was checked in this run.
QSet<QString> g_checked;

constexpr const char *kCategories = "categories";
constexpr const char *kProducts = "products";
constexpr const char *kVariations = "product_variations";
constexpr const char *kAddons = "product_addons";
constexpr const char *kBarcodeIndex = "product_barcode_index";
constexpr const char *kPluIndex = "product_plucode_index";
constexpr const char *kSyncMetadata = "sync_metadata";
constexpr const char *kCredentials = "cached_employee_credentials";
constexpr const char *kBranchSettings = "branch_settings";
constexpr const char *kSpecialGroups = "special_groups";
constexpr const char *kSnapshotKey = "snapshot";
// The meta entry of the menu's signature, in the products and categories boxes.
constexpr const char *kSignature = "menu_signature";

struct BoxSpec
{
    const char *name;
    BoxValueType valueType;
};

// The boxes in their opening order.
constexpr std::array<BoxSpec, 27> kBoxes = {{
    {kCategories, BoxValueType::map},
    {kProducts, BoxValueType::map},
    {kVariations, BoxValueType::map},
    {kAddons, BoxValueType::map},
    {kBarcodeIndex, BoxValueType::integer},
    {kPluIndex, BoxValueType::integer},
    {"offers", BoxValueType::map},
    {"offline_orders", BoxValueType::map},
    {kSyncMetadata, BoxValueType::text},
    {"print_records", BoxValueType::map},
    {"kot_item_status", BoxValueType::integer},
    {"aggregator_orders", BoxValueType::map},
    {"dining_sections", BoxValueType::map},
    {"dining_tables", BoxValueType::map},
    {"pending_payment_updates", BoxValueType::map},
    {"pending_served_by_updates", BoxValueType::map},
    {"pending_customers", BoxValueType::map},
    {"item_stocks", BoxValueType::map},
    {"customers", BoxValueType::map},
    {"customer_addresses", BoxValueType::map},
    {"employees", BoxValueType::map},
    {kCredentials, BoxValueType::map},
    {"cached_orders", BoxValueType::map},
    {"cached_order_details", BoxValueType::map},
    {kBranchSettings, BoxValueType::map},
    {"tax_groups", BoxValueType::map},
    {kSpecialGroups, BoxValueType::text},
}};

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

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

QByteArray signatureOf(QCryptographicHash &hash)
{
    return hash.result().toHex();
}

std::optional<core::json::Json> readStoredValue(std::string_view text)
{
    return core::json::readJsonText(text);
}

} // namespace

DatabaseService::DatabaseService(
    KeyStorage keyStorage, QString supportFolder, platform::BoxStore *store)
    : m_keyStorage(std::move(keyStorage))
    , m_supportFolder(std::move(supportFolder))
    , m_store(store ? store : &platform::BoxStore::instance())
{ }

DatabaseService::~DatabaseService()
{
    *m_alive = false;
}

bool DatabaseService::isInitialized()
{
    return g_initialized;
}

void DatabaseService::resetForTests()
{
    g_initialized = false;
    g_initializing = false;
    g_menuRecovered = false;
    g_checking = false;
    g_credentialsOpening = false;
    g_checked.clear();
    platform::BoxStore::instance().closeAll();
}

QString DatabaseService::dataFolder() const
{
    const QString support
        = m_supportFolder.isEmpty() ? platform::AppFolders::applicationSupport() : m_supportFolder;
    return support + QStringLiteral("/corvanta");
}

QCoro::Task<void> DatabaseService::_ensureInitialized()
{
    if (!g_initialized)
        co_await initialize();
}

QCoro::Task<void> DatabaseService::initialize()
{
    while (g_initializing)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (g_initialized)
        co_return;
    g_initializing = true;
    try {
        co_await initializeOnce();
    } catch (...) {
        g_initializing = false;
        throw;
    }
    g_initializing = false;
}

QCoro::Task<void> DatabaseService::initializeOnce()
{
    const QString folder = dataFolder();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw std::runtime_error("The local store's folder is taken by a file: "
            + QDir::toNativeSeparators(folder).toStdString());
    if (!info.exists() && !QDir().mkpath(folder))
        throw std::runtime_error("The local store's folder cannot be created: "
            + QDir::toNativeSeparators(folder).toStdString());

    _clearStaleLockFiles(folder, *m_store);
    // The layer's own reader gives the same values as the library's, in a fraction of the
    // time: the offline menu is read whole at start.
    platform::Box::setValueReader(&readStoredValue);
    m_store->init(folder);

    // Start-up reads the branch settings before its first frame; the other boxes open on
    // first use.
    _openBoxSafe(QString::fromLatin1(kBranchSettings), BoxValueType::map);

    g_initialized = true;
    qInfo().noquote() << "LocalStore: initialized in" << QDir::toNativeSeparators(folder);
    co_return;
}

void DatabaseService::_clearStaleLockFiles(const QString &folder, const platform::BoxStore &store)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    QDir dir(folder);
    if (!dir.isReadable()) {
        qWarning().noquote() << "LocalStore: cannot list the lock files of"
                             << QDir::toNativeSeparators(folder);
        return;
    }
    const QDateTime cutOff
        = platform::Clock::current().now().toUTC().addSecs(-DatabaseService::kStaleLockSeconds);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(QLatin1String(".lock")))
            continue;
        if (entry.lastModified().toUTC() >= cutOff)
            continue;
        // A box this process holds keeps its lock however old the file is.
        if (store.holdsLock(entry.absoluteFilePath()))
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            qInfo().noquote() << "LocalStore: removed stale lock file"
                              << QDir::toNativeSeparators(entry.absoluteFilePath());
        } else {
            qWarning().noquote() << "LocalStore: cannot remove stale lock file"
                                 << QDir::toNativeSeparators(entry.absoluteFilePath());
        }
    }
}

void DatabaseService::_openBoxSafe(
    const QString &name, BoxValueType valueType, const QByteArray *key)
{
    if (m_store->isBoxOpen(name))
        return;
    const auto cipher = [key]() -> std::shared_ptr<const platform::BoxCipher> {
        return key ? std::make_shared<const platform::BoxCipher>(*key) : nullptr;
    };
    try {
        m_store->openBox(name, valueType, cipher(), platform::Box::Check::whenUnclean);
        return;
    } catch (const platform::BoxLockedError &error) {
        // Another live kiosk holds these files: they are its data, not damage.
        qWarning().noquote() << "LocalStore: box" << name << "not opened:" << describe(error);
        return;
    } catch (const platform::BoxVersionError &error) {
        // A later version's box: kept for it, unused here.
        qWarning().noquote() << "LocalStore: box" << name << "not opened:" << describe(error);
        return;
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "cannot be opened:" << describe(error)
                             << "- replacing it with an empty box";
    }
    try {
        m_store->deleteBoxFromDisk(name);
        m_store->openBox(name, valueType, cipher(), platform::Box::Check::whenUnclean);
        qInfo().noquote() << "LocalStore: box" << name << "recreated empty";
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "stays closed:" << describe(error);
    }
}

QCoro::Task<QByteArray> DatabaseService::_getOrCreateEncryptionKey()
{
    try {
        std::optional<QString> stored;
        if (m_keyStorage.read)
            stored = co_await m_keyStorage.read();
        if (stored) {
            const auto decoded = QByteArray::fromBase64Encoding(
                stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw std::runtime_error("the stored key is not Base64 text");
            co_return *decoded;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: cannot read the encryption key:" << describe(error)
                             << "- making a new one";
    }
    const QByteArray key = platform::BoxCipher::randomKey();
    try {
        if (!m_keyStorage.write)
            throw std::runtime_error("no secure storage");
        co_await m_keyStorage.write(QString::fromLatin1(key.toBase64()));
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: cannot keep the encryption key:" << describe(error)
                             << "- it is used only until the process ends";
    }
    co_return key;
}

platform::Box &DatabaseService::_box(const char *name)
{
    const QString boxName = QString::fromLatin1(name);
    if (!m_store->isBoxOpen(boxName) && boxName != QLatin1String(kCredentials)) {
        for (const BoxSpec &spec : kBoxes) {
            if (qstrcmp(spec.name, name) == 0)
                _openBoxSafe(boxName, spec.valueType);
        }
    }
    return m_store->box(boxName);
}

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
    MenuBoxes boxes {
        _box(kProducts), _box(kVariations), _box(kAddons), _box(kBarcodeIndex), _box(kPluIndex)};
    if (g_menuRecovered)
        return boxes;
    // A save cut short: before the products box took its generation the old menu stands
    // (every staged row goes); after it, the new one (the other boxes take theirs now).
    const qint64 committed = boxes.products.generation();
    if (boxes.products.stagedGeneration())
        boxes.products.dropStaged();
    for (platform::Box *box :
        {&boxes.variations, &boxes.addons, &boxes.barcodes, &boxes.pluCodes}) {
        const std::optional<qint64> staged = box->stagedGeneration();
        if (!staged)
            continue;
        if (*staged == committed) {
            box->commitStaged();
            qInfo().noquote() << "LocalStore: finished the menu save of generation" << committed
                              << "in box" << box->name();
        } else {
            box->dropStaged();
        }
    }
    g_menuRecovered = true;
    return boxes;
}

QCoro::Task<void> DatabaseService::_openCredentialsBox()
{
    const QString name = QString::fromLatin1(kCredentials);
    // A second caller waits for the first rather than making a second key beside its own.
    while (g_credentialsOpening)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (m_store->isBoxOpen(name))
        co_return;
    g_credentialsOpening = true;
    QByteArray key;
    try {
        key = co_await _getOrCreateEncryptionKey();
        // A key that is not 32 bytes cannot make a cipher: check before the box is tried.
        platform::BoxCipher check(key);
    } catch (const std::exception &error) {
        g_credentialsOpening = false;
        qWarning().noquote() << "LocalStore: encryption key unavailable:" << describe(error)
                             << "- the employee credentials cache is unavailable until the"
                                " next start";
        co_return;
    }
    _openBoxSafe(name, BoxValueType::map, &key);
    key.fill('\0');
    g_credentialsOpening = false;
}

void DatabaseService::_replaceDamagedBox(const QString &name, BoxValueType valueType)
{
    try {
        m_store->deleteBoxFromDisk(name);
        m_store->openBox(name, valueType, nullptr, platform::Box::Check::whenUnclean);
        qInfo().noquote() << "LocalStore: box" << name << "recreated empty";
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "stays closed:" << describe(error);
    }
}

QCoro::Task<void> DatabaseService::checkBoxesInBackground()
{
    if (g_checking)
        co_return;
    g_checking = true;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await _ensureInitialized();
        for (const BoxSpec &spec : kBoxes) {
            // One box a turn: input and drawing go on between them.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!*alive) {
                g_checking = false;
                co_return;
            }
            const QString name = QString::fromLatin1(spec.name);
            if (name == QLatin1String(kCredentials)) {
                co_await _openCredentialsBox();
                if (!*alive) {
                    g_checking = false;
                    co_return;
                }
            } else {
                _openBoxSafe(name, spec.valueType);
            }
            if (!m_store->isBoxOpen(name) || g_checked.contains(name))
                continue;
            platform::Box &box = m_store->box(name);
            g_checked.insert(name);
            if (box.checkedAtOpen())
                continue;
            bool damaged = false;
            try {
                box.checkIntegrity();
            } catch (const std::exception &error) {
                qWarning().noquote()
                    << "LocalStore: box" << name << "is damaged:" << describe(error)
                    << "- replacing it with an empty box";
                damaged = true;
            }
            if (!damaged)
                continue;
            g_menuRecovered = false;
            if (name == QLatin1String(kCredentials)) {
                m_store->deleteBoxFromDisk(name);
                co_await _openCredentialsBox();
            } else {
                _replaceDamagedBox(name, spec.valueType);
            }
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: the background check stopped:" << describe(error);
    }
    g_checking = false;
}

QCoro::Task<void> DatabaseService::saveProducts(QList<core::Product> products)
{
    co_await _ensureInitialized();
    const MenuBoxes boxes = _menuBoxes();

    // Every row is written straight from its record; the signature covers all of them but
    // their times of writing and of creation.
    product_rows::Writer writer;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("menu rows 2"));
    std::vector<std::string> productRows(size_t(products.size()));
    struct OwnedRow
    {
        QString key;
        std::string row;
    };
    std::vector<OwnedRow> variationRows;
    std::vector<OwnedRow> addonRows;
    QSet<qint64> incoming;
    incoming.reserve(products.size());
    for (qsizetype i = 0; i < products.size(); ++i) {
        const core::Product &product = products[i];
        incoming.insert(product.id);
        std::string &row = productRows[size_t(i)];
        writer.product(product, row);
        for (const std::string_view part : writer.lastingParts(row))
            hash.addData(QByteArrayView(part.data(), qsizetype(part.size())));
        const QString owner = QString::number(product.id) + QLatin1Char('_');
        if (product.variations) {
            for (const core::ProductVariation &variation : *product.variations) {
                OwnedRow entry {owner + QString::number(variation.id), {}};
                writer.variation(variation, entry.row);
                hash.addData(QByteArrayView("v"));
                hash.addData(QByteArrayView(entry.row.data(), qsizetype(entry.row.size())));
                variationRows.push_back(std::move(entry));
            }
        }
        if (product.addons) {
            for (const core::ProductAddon &addon : *product.addons) {
                OwnedRow entry {owner + QString::number(addon.id), {}};
                writer.addon(addon, entry.row);
                hash.addData(QByteArrayView("a"));
                hash.addData(QByteArrayView(entry.row.data(), qsizetype(entry.row.size())));
                addonRows.push_back(std::move(entry));
            }
        }
    }
    const QByteArray signature = signatureOf(hash);
    const qint64 stored = boxes.products.generation();
    const bool whole = boxes.variations.generation() == stored
        && boxes.addons.generation() == stored && boxes.barcodes.generation() == stored
        && boxes.pluCodes.generation() == stored;
    if (whole && boxes.products.meta(kSignature) == signature) {
        qInfo().noquote() << "LocalStore: the stored menu is the same;" << products.size()
                          << "products not written again";
        co_return;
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
    const qint64 generation = boxes.products.generation() + 1;
    const auto stageRows = [&](platform::Box &box, const std::vector<OwnedRow> &rows) {
        const auto kept = keepOthers(box);
        box.stage(generation, true, [&] {
            for (const auto &[key, value] : kept)
                box.putEncoded(key, value);
            for (const OwnedRow &row : rows)
                box.putEncoded(row.key, row.row);
        });
    };
    stageRows(boxes.variations, variationRows);
    stageRows(boxes.addons, addonRows);
    {
        std::vector<std::pair<platform::BoxKey, std::string>> kept;
        boxes.products.forEachRaw([&](const platform::Box::RawRow &row) {
            if (row.textKey)
                kept.emplace_back(textKeyOf(row.textKeyBytes), std::string(row.value));
        });
        boxes.products.stage(generation, true, [&] {
            for (const auto &[key, value] : kept)
                boxes.products.putEncoded(key, value);
            for (qsizetype i = 0; i < products.size(); ++i)
                boxes.products.putEncoded(products[i].id, productRows[size_t(i)]);
        });
    }
    const auto stageIndex = [&](platform::Box &index, auto codeOf) {
        index.stage(generation, true, [&] {
            for (const core::Product &product : products) {
                const std::optional<QString> &code = codeOf(product);
                if (code && !code->isEmpty())
                    index.put(*code, core::json::Json(product.id));
            }
        });
    };
    stageIndex(
        boxes.barcodes, [](const core::Product &p) -> const auto & { return p.barcode; });
    stageIndex(
        boxes.pluCodes, [](const core::Product &p) -> const auto & { return p.pluCode; });

    // From here the new menu stands.
    boxes.products.commitStaged([&] { boxes.products.setMeta(kSignature, signature); });
    for (platform::Box *box : {&boxes.variations, &boxes.addons, &boxes.barcodes, &boxes.pluCodes})
        box->commitStaged();

    boxes.products.flush();
    boxes.barcodes.flush();
    boxes.pluCodes.flush();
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
    std::vector<Taken> taken;
    taken.reserve(size_t(boxes.products.size()));
    // The records, read in place in the order of the box (a blank one for each row left to its
    // JSON value) and then put in the order of the menu where they are.
    QList<core::Product> records;
    records.reserve(boxes.products.size());
    product_rows::Reader reader;
    boxes.products.forEachRaw([&](const platform::Box::RawRow &stored) {
        if (product_rows::isNull(stored.value))
            return;
        Taken entry;
        entry.textKey = stored.textKey;
        entry.id = stored.integerKey;
        if (stored.textKey)
            entry.key = textKeyOf(stored.textKeyBytes);
        core::Product &product = records.emplaceBack(reader.blank());
        if (reader.product(stored.value, product)) {
            if (!product.isAvailable) {
                records.removeLast();
                return;
            }
            entry.sortOrder = product.sortOrder;
            entry.name = product.name;
            entry.read = true;
            taken.push_back(std::move(entry));
            return;
        }
        records.removeLast();
        Json row = treeOf(boxes.products, stored.value);
        if (row.is_null() || !isAvailableRow(row))
            return;
        const auto sort = row.find("sort_order");
        if (sort != row.end() && sort->is_number())
            entry.sortOrder
                = sort->is_number_integer() ? sort->get<qint64>() : qint64(sort->get<double>());
        const auto name = row.find("name");
        if (name != row.end() && !name->is_null())
            entry.name = core::json::textForm(*name);
        entry.row = std::move(row);
        taken.push_back(std::move(entry));
        records.emplaceBack(reader.blank());
    });
    // The order of the result, sorted without moving the records.
    std::vector<quint32> order(taken.size());
    for (size_t i = 0; i < taken.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(), [&taken](quint32 x, quint32 y) {
        const Taken &a = taken[x];
        const Taken &b = taken[y];
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return core::json::codeUnitLess(a.name, b.name);
    });
    if (taken.empty())
        co_return QList<core::Product>();

    // Variation and add-on rows find their product by its integer key.
    QHash<qint64, qsizetype> indexById;
    QHash<QString, qsizetype> indexByText;
    indexById.reserve(qsizetype(taken.size()));
    for (size_t i = 0; i < taken.size(); ++i) {
        if (taken[i].textKey)
            indexByText.insert(taken[i].key, qsizetype(i));
        else
            indexById.insert(taken[i].id, qsizetype(i));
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

    std::vector<char> unreadable(taken.size(), 0);
    bool anyUnreadable = false;
    for (size_t i = 0; i < taken.size(); ++i) {
        core::Product &product = records[qsizetype(i)];
        if (!taken[i].read) {
            try {
                product = core::Product::fromDatabase(taken[i].row);
            } catch (const std::exception &error) {
                const platform::BoxKey key = taken[i].textKey ? platform::BoxKey(taken[i].key)
                                                              : platform::BoxKey(taken[i].id);
                qWarning().noquote() << "LocalStore: product" << rowLabel(taken[i].row, key)
                                     << "cannot be read:" << describe(error);
                unreadable[i] = 1;
                anyUnreadable = true;
                continue;
            }
        }
        product.variations = std::move(variations[i]);
        product.addons = std::move(addons[i]);
    }
    // Into the menu's order: record k of the result is record order[k] of the box, each moved
    // once along the cycles of the permutation.
    std::vector<char> placed(order.size(), 0);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == start)
            continue;
        core::Product held = std::move(records[qsizetype(start)]);
        const char heldUnreadable = unreadable[start];
        size_t at = start;
        for (;;) {
            placed[at] = 1;
            const size_t from = order[at];
            if (from == start) {
                records[qsizetype(at)] = std::move(held);
                unreadable[at] = heldUnreadable;
                break;
            }
            records[qsizetype(at)] = std::move(records[qsizetype(from)]);
            unreadable[at] = unreadable[from];
            at = from;
        }
    }
    if (anyUnreadable) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (unreadable[size_t(i)])
                continue;
            if (kept != i)
                records[kept] = std::move(records[i]);
            ++kept;
        }
        records.resize(kept);
    }
    co_return records;
}

QCoro::Task<void> DatabaseService::saveCategories(QList<core::Category> categories)
{
    co_await _ensureInitialized();
    platform::Box &box = _box(kCategories);
    for (const core::Category &category : categories) {
        qInfo().noquote() << "LocalStore: category" << category.id << category.name
                          << (category.isActive ? "active" : "inactive");
    }
    std::vector<std::pair<qint64, Json>> rows;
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
        rows.emplace_back(category.id, std::move(row));
    }
    const QByteArray signature = signatureOf(hash);
    if (box.meta(kSignature) == signature) {
        qInfo().noquote() << "LocalStore: the stored categories are the same; not written again";
        co_return;
    }
    const int written = int(rows.size());
    box.inTransaction([&] {
        box.clear();
        for (const auto &[id, row] : rows)
            box.put(id, row);
        box.setMeta(kSignature, signature);
    });
    box.flush();
    qInfo().noquote() << "LocalStore: saved" << written << "category rows";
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
    co_await _ensureInitialized();
    _box(kBranchSettings).put(QString::number(branchId), settings);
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
    co_await _ensureInitialized();
    _box(kSpecialGroups)
        .put(QString::fromLatin1(kSnapshotKey),
            core::json::toJson(core::json::dump(snapshot.toJson())));
}

QCoro::Task<void> DatabaseService::clearSpecialGroups()
{
    co_await _ensureInitialized();
    _box(kSpecialGroups).clear();
}

QCoro::Task<void> DatabaseService::clearBoxes(const QStringList &names)
{
    co_await _ensureInitialized();
    for (const QString &name : names) {
        if (name == QLatin1String(kCredentials))
            co_await _openCredentialsBox();
        platform::Box &box = _box(name.toLatin1().constData());
        box.inTransaction([&] {
            box.clear();
            // What the box held is gone: a later save of the same menu writes it again.
            if (box.meta(kSignature))
                box.setMeta(kSignature, QByteArray());
        });
    }
}

QCoro::Task<void> DatabaseService::clearAllData()
{
    const QStringList order {QString::fromLatin1(kAddons), QString::fromLatin1(kVariations),
        QString::fromLatin1(kProducts), QString::fromLatin1(kBarcodeIndex),
        QString::fromLatin1(kPluIndex), QString::fromLatin1(kCategories), QStringLiteral("offers"),
        QStringLiteral("tax_groups"), QStringLiteral("item_stocks"),
        QString::fromLatin1(kSyncMetadata), QString::fromLatin1(kCredentials),
        QString::fromLatin1(kBranchSettings), QString::fromLatin1(kSpecialGroups)};
    co_await clearBoxes(order);
}

QCoro::Task<void> DatabaseService::clearAllDataForDemo()
{
    const QStringList order {QString::fromLatin1(kCategories), QString::fromLatin1(kProducts),
        QString::fromLatin1(kVariations), QString::fromLatin1(kAddons),
        QString::fromLatin1(kBarcodeIndex), QString::fromLatin1(kPluIndex),
        QStringLiteral("offers"), QStringLiteral("tax_groups"), QStringLiteral("offline_orders"),
        QString::fromLatin1(kSyncMetadata), QStringLiteral("print_records"),
        QStringLiteral("kot_item_status"), QStringLiteral("aggregator_orders"),
        QStringLiteral("dining_sections"), QStringLiteral("dining_tables"),
        QStringLiteral("item_stocks"), QString::fromLatin1(kCredentials),
        QString::fromLatin1(kBranchSettings), QString::fromLatin1(kSpecialGroups)};
    co_await clearBoxes(order);
    qInfo().noquote() << "LocalStore: all data cleared for the demo reset";
}
