#pragma once

#include "core_package/json/json_value.h"
#include "core_package/models/category.h"
#include "core_package/models/product.h"
#include "core_package/models/special_groups_snapshot.h"
#include "core_package/services/branch_settings_source.h"
#include "platform/boxstore/box_key.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class BoxStore;
}

// The kiosk's local store: the menu kept for offline use (product, variation, add-on and
// category rows with the barcode and PLU indexes), the times of the last syncs, the branch's
// POS settings and the special-groups snapshot, over the process's box store.
//
// Every operation first makes sure `initialize` has completed. Writes raise the box store's
// errors unchanged; a box that failed to open makes every operation touching it fail with
// platform::BoxNotOpenError. Results are the caller's own copies.
class DatabaseService : public BranchSettingsSource
{
public:
    using Json = core::json::Json;

    // Where the key of the employee-credentials box lives (secure storage). Either function
    // may be empty: an absent reader holds nothing, an absent writer fails.
    struct KeyStorage
    {
        std::function<QCoro::Task<std::optional<QString>>()> read;
        std::function<QCoro::Task<void>(QString)> write;
    };
    // The secure-storage entry of that key.
    static constexpr const char *kEncryptionKeyEntry = "local_store_credentials_key";
    // Lock files untouched for longer than this belong to a run that is gone.
    static constexpr qint64 kStaleLockSeconds = 600;

    // `supportFolder` empty: the application-support folder. `store` null: the process's.
    explicit DatabaseService(KeyStorage keyStorage = {}, QString supportFolder = {},
        platform::BoxStore *store = nullptr);

    // Does nothing once it has completed in this process. Raises only when the data folder
    // cannot be found or made; a box that cannot be opened stays closed.
    QCoro::Task<void> initialize();
    static bool isInitialized();
    // Tests: forget the process-wide flag and close every box of the process's store.
    static void resetForTests();

    QCoro::Task<void> saveProducts(QList<core::Product> products);
    // Available products, by sort order and then name (code units), each with its variation
    // and add-on lists.
    QCoro::Task<QList<core::Product>> getProducts();
    QCoro::Task<void> saveCategories(QList<core::Category> categories);
    // Active categories, by sort order and then name.
    QCoro::Task<QList<core::Category>> getCategories();

    QCoro::Task<void> saveBranchSettings(qint64 branchId, Json settings);
    QCoro::Task<std::optional<Json>> getBranchSettings(qint64 branchId) override;

    QCoro::Task<void> setSyncMetadata(QString key, QString value);
    QCoro::Task<void> updateLastSyncTime(QString entityName);

    // Never raises: any problem gives none.
    QCoro::Task<std::optional<core::SpecialGroupsSnapshot>> getSpecialGroupsSnapshot(
        qint64 branchId);
    QCoro::Task<void> saveSpecialGroupsSnapshot(core::SpecialGroupsSnapshot snapshot);
    QCoro::Task<void> clearSpecialGroups();

    QCoro::Task<void> clearAllData();
    QCoro::Task<void> clearAllDataForDemo();

    // The folder of the boxes: the application-support folder followed by "/corvanta".
    QString dataFolder() const;

    // Deletes the ".lock" files directly in `folder` last modified more than 600 s ago,
    // except those the store holds. Never raises.
    static void _clearStaleLockFiles(const QString &folder, const platform::BoxStore &store);

private:
    QCoro::Task<void> _ensureInitialized();
    QCoro::Task<void> initializeOnce();
    void _openBoxSafe(
        const QString &name, platform::BoxValueType valueType, const QByteArray *key = nullptr);
    QCoro::Task<QByteArray> _getOrCreateEncryptionKey();
    void _deleteProductRows(const QString &boxName, const QSet<qint64> &productIds);
    QCoro::Task<void> clearBoxes(const QStringList &names);

    KeyStorage m_keyStorage;
    QString m_supportFolder;
    platform::BoxStore *m_store;
};
