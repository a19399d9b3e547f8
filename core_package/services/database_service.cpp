#include "core_package/services/database_service.h"

#include "core_package/json/iso_date_time.h"
#include "core_package/json/json_text.h"
#include "core_package/json/text_form.h"
#include "core_package/json/text_order.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "platform/folders/app_folders.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <stdexcept>

using platform::BoxValueType;

namespace {

bool g_initialized = false;
// Set while an initialisation runs: a second caller waits for it rather than making a second
// encryption key beside the first.
bool g_initializing = false;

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

// The product id in front of the first "_" of a variation or add-on key.
QString ownerText(const platform::BoxKey &key)
{
    const QString text = platform::boxKeyText(key);
    const qsizetype underscore = text.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : text.left(underscore);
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

bool DatabaseService::isInitialized()
{
    return g_initialized;
}

void DatabaseService::resetForTests()
{
    g_initialized = false;
    g_initializing = false;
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

    for (const BoxSpec &spec : kBoxes) {
        const QString name = QString::fromLatin1(spec.name);
        if (name != QLatin1String(kCredentials)) {
            _openBoxSafe(name, spec.valueType);
            continue;
        }
        if (m_store->isBoxOpen(name))
            continue;
        QByteArray key;
        try {
            key = co_await _getOrCreateEncryptionKey();
            // A key that is not 32 bytes cannot make a cipher: check before the box is tried.
            platform::BoxCipher check(key);
        } catch (const std::exception &error) {
            qWarning().noquote() << "LocalStore: encryption key unavailable:" << describe(error)
                                 << "- the employee credentials cache is unavailable until the"
                                    " next start";
            continue;
        }
        _openBoxSafe(name, spec.valueType, &key);
        key.fill('\0');
    }

    g_initialized = true;
    qInfo().noquote() << "LocalStore: initialized in" << QDir::toNativeSeparators(folder);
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
        m_store->openBox(name, valueType, cipher());
        return;
    } catch (const platform::BoxLockedError &error) {
        // Another live kiosk holds these files: they are its data, not damage.
        qWarning().noquote() << "LocalStore: box" << name << "not opened:" << describe(error);
        return;
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "cannot be opened:" << describe(error)
                             << "- replacing it with an empty box";
    }
    try {
        m_store->deleteBoxFromDisk(name);
        m_store->openBox(name, valueType, cipher());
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

void DatabaseService::_deleteProductRows(const QString &boxName, const QSet<qint64> &productIds)
{
    platform::Box &box = m_store->box(boxName);
    QSet<QString> owners;
    owners.reserve(productIds.size());
    for (qint64 id : productIds)
        owners.insert(QString::number(id));
    // The owner is the whole text before the first "_", so the rows of product 1 never match
    // those of product 11.
    for (const platform::BoxKey &key : box.keys()) {
        const QString text = platform::boxKeyText(key);
        const qsizetype underscore = text.indexOf(QLatin1Char('_'));
        if (underscore >= 0 && owners.contains(text.left(underscore)))
            box.remove(key);
    }
}

QCoro::Task<void> DatabaseService::saveProducts(QList<core::Product> products)
{
    co_await _ensureInitialized();
    platform::Box &productBox = m_store->box(QString::fromLatin1(kProducts));
    platform::Box &variationBox = m_store->box(QString::fromLatin1(kVariations));
    platform::Box &addonBox = m_store->box(QString::fromLatin1(kAddons));
    platform::Box &barcodeBox = m_store->box(QString::fromLatin1(kBarcodeIndex));
    platform::Box &pluBox = m_store->box(QString::fromLatin1(kPluIndex));

    QSet<qint64> incoming;
    incoming.reserve(products.size());
    for (const core::Product &product : products)
        incoming.insert(product.id);

    // Each box's rows change in one transaction, so a crash leaves each box wholly old or
    // wholly new; the product rows, which the menu reads first, go in last but the indexes.
    QSet<qint64> touched = incoming;
    productBox.inTransaction([&] {
        for (const platform::BoxKey &key : productBox.keys()) {
            const auto *id = std::get_if<qint64>(&key);
            if (id && !incoming.contains(*id))
                touched.insert(*id);
        }
    });
    variationBox.inTransaction([&] {
        _deleteProductRows(QString::fromLatin1(kVariations), touched);
        for (const core::Product &product : products) {
            if (!product.variations)
                continue;
            for (const core::ProductVariation &variation : *product.variations) {
                variationBox.put(
                    QString::number(product.id) + QLatin1Char('_') + QString::number(variation.id),
                    variation.toDatabase());
            }
        }
    });
    addonBox.inTransaction([&] {
        _deleteProductRows(QString::fromLatin1(kAddons), touched);
        for (const core::Product &product : products) {
            if (!product.addons)
                continue;
            for (const core::ProductAddon &addon : *product.addons) {
                addonBox.put(
                    QString::number(product.id) + QLatin1Char('_') + QString::number(addon.id),
                    addon.toDatabase());
            }
        }
    });
    productBox.inTransaction([&] {
        for (const platform::BoxKey &key : productBox.keys()) {
            const auto *id = std::get_if<qint64>(&key);
            if (id && !incoming.contains(*id))
                productBox.remove(key);
        }
        for (const core::Product &product : products)
            productBox.put(product.id, product.toDatabase());
    });
    const auto rebuildIndex = [&](platform::Box &index, auto codeOf) {
        index.inTransaction([&] {
            index.clear();
            for (const core::Product &product : products) {
                const std::optional<QString> &code = codeOf(product);
                if (code && !code->isEmpty())
                    index.put(*code, core::json::Json(product.id));
            }
        });
    };
    rebuildIndex(
        barcodeBox, [](const core::Product &p) -> const auto & { return p.barcode; });
    rebuildIndex(
        pluBox, [](const core::Product &p) -> const auto & { return p.pluCode; });

    productBox.flush();
    barcodeBox.flush();
    pluBox.flush();
}

QCoro::Task<QList<core::Product>> DatabaseService::getProducts()
{
    co_await _ensureInitialized();
    platform::Box &productBox = m_store->box(QString::fromLatin1(kProducts));

    struct Taken
    {
        platform::BoxKey key;
        Json row;
        qint64 sortOrder = 0;
        QString name;
    };
    std::vector<Taken> taken;
    productBox.forEach([&](const platform::BoxKey &key, Json &&row) {
        if (row.is_null() || !isAvailableRow(row))
            return;
        Taken entry {key, Json(), 0, QString()};
        const auto sort = row.find("sort_order");
        if (sort != row.end() && sort->is_number())
            entry.sortOrder
                = sort->is_number_integer() ? sort->get<qint64>() : qint64(sort->get<double>());
        const auto name = row.find("name");
        if (name != row.end() && !name->is_null())
            entry.name = core::json::textForm(*name);
        entry.row = std::move(row);
        taken.push_back(std::move(entry));
    });
    std::stable_sort(taken.begin(), taken.end(), [](const Taken &a, const Taken &b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return core::json::codeUnitLess(a.name, b.name);
    });
    QList<core::Product> result;
    if (taken.empty())
        co_return result;

    QHash<QString, qsizetype> indexByKey;
    indexByKey.reserve(qsizetype(taken.size()));
    for (size_t i = 0; i < taken.size(); ++i)
        indexByKey.insert(platform::boxKeyText(taken[i].key), qsizetype(i));
    std::vector<QList<core::ProductVariation>> variations(taken.size());
    std::vector<QList<core::ProductAddon>> addons(taken.size());
    // An unreadable variation or add-on row fails the whole read: a product shown without a
    // size it has would be sold wrongly.
    m_store->box(QString::fromLatin1(kVariations))
        .forEach([&](const platform::BoxKey &key, const Json &row) {
            const QString owner = ownerText(key);
            if (owner.isEmpty() || row.is_null())
                return;
            const auto found = indexByKey.constFind(owner);
            if (found != indexByKey.constEnd())
                variations[size_t(*found)].append(core::ProductVariation::fromDatabase(row));
        });
    m_store->box(QString::fromLatin1(kAddons))
        .forEach([&](const platform::BoxKey &key, const Json &row) {
            const QString owner = ownerText(key);
            if (owner.isEmpty() || row.is_null() || !isAvailableRow(row))
                return;
            const auto found = indexByKey.constFind(owner);
            if (found != indexByKey.constEnd())
                addons[size_t(*found)].append(core::ProductAddon::fromDatabase(row));
        });

    result.reserve(qsizetype(taken.size()));
    for (size_t i = 0; i < taken.size(); ++i) {
        try {
            core::Product product = core::Product::fromDatabase(taken[i].row);
            product.variations = std::move(variations[i]);
            product.addons = std::move(addons[i]);
            result.append(std::move(product));
        } catch (const std::exception &error) {
            qWarning().noquote() << "LocalStore: product" << rowLabel(taken[i].row, taken[i].key)
                                 << "cannot be read:" << describe(error);
        }
    }
    co_return result;
}

QCoro::Task<void> DatabaseService::saveCategories(QList<core::Category> categories)
{
    co_await _ensureInitialized();
    platform::Box &box = m_store->box(QString::fromLatin1(kCategories));
    for (const core::Category &category : categories) {
        qInfo().noquote() << "LocalStore: category" << category.id << category.name
                          << (category.isActive ? "active" : "inactive");
    }
    int written = 0;
    box.inTransaction([&] {
        box.clear();
        for (const core::Category &category : categories) {
            if (category.id == 0)
                continue;
            box.put(category.id, category.toDatabase());
            ++written;
        }
    });
    box.flush();
    qInfo().noquote() << "LocalStore: saved" << written << "category rows";
}

QCoro::Task<QList<core::Category>> DatabaseService::getCategories()
{
    co_await _ensureInitialized();
    QList<core::Category> result;
    m_store->box(QString::fromLatin1(kCategories))
        .forEach([&](const platform::BoxKey &key, const Json &row) {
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
    m_store->box(QString::fromLatin1(kBranchSettings)).put(QString::number(branchId), settings);
}

QCoro::Task<std::optional<core::json::Json>> DatabaseService::getBranchSettings(qint64 branchId)
{
    co_await _ensureInitialized();
    auto value = m_store->box(QString::fromLatin1(kBranchSettings)).get(QString::number(branchId));
    if (!value || !value->is_object())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<void> DatabaseService::setSyncMetadata(QString key, QString value)
{
    co_await _ensureInitialized();
    m_store->box(QString::fromLatin1(kSyncMetadata)).put(key, core::json::toJson(value));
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
        const auto stored = m_store->box(QString::fromLatin1(kSpecialGroups))
                                .get(QString::fromLatin1(kSnapshotKey));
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
    m_store->box(QString::fromLatin1(kSpecialGroups))
        .put(QString::fromLatin1(kSnapshotKey),
            core::json::toJson(core::json::dump(snapshot.toJson())));
}

QCoro::Task<void> DatabaseService::clearSpecialGroups()
{
    co_await _ensureInitialized();
    m_store->box(QString::fromLatin1(kSpecialGroups)).clear();
}

QCoro::Task<void> DatabaseService::clearBoxes(const QStringList &names)
{
    co_await _ensureInitialized();
    for (const QString &name : names)
        m_store->box(name).clear();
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
