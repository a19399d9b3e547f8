#pragma once

#include "core_package/json/json_value.h"
#include "core_package/models/category.h"
#include "core_package/models/product.h"
#include "core_package/models/special_groups_snapshot.h"
#include "core_package/services/branch_settings_source.h"
#include "core_package/services/menu_save.h"
#include "platform/boxstore/box_key.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Box;
class BoxStore;
} // namespace platform

// The kiosk's local store: the menu kept for offline use (product, variation, add-on and
// category rows with the barcode and PLU indexes), the times of the last syncs, the branch's
// POS settings and the special-groups snapshot, over the process's box store.
//
// Every operation first makes sure `initialize` has completed. `initialize` opens only the
// box that start-up reads before its first frame (the branch settings) and starts opening the
// others but the credentials on the pool; each joins the open ones on first use, and
// checkBoxesInBackground opens and checks the rest after the first frame.
// Writes raise the box store's errors unchanged; a box that failed to open makes every
// operation touching it fail with platform::BoxNotOpenError. Results are the caller's own
// copies.
//
// The menu's boxes (categories, products, variations, add-ons, the two indexes, the branch
// settings and the special groups) change together: a save stages every changed box's new rows
// under the next menu generation, then makes that generation the menu's in one write (the point
// from which the new menu stands), then puts the staged rows in place box by box. A save cut
// short before that point leaves the old menu; one cut short after it is finished when the
// boxes are next opened. A box the save leaves as it is is not written.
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
    ~DatabaseService() override;

    // Does nothing once it has completed in this process. Raises only when the data folder
    // cannot be found or made; a box that cannot be opened stays closed.
    QCoro::Task<void> initialize();
    static bool isInitialized();
    // Tests: forget the process-wide flag and close every box of the process's store.
    static void resetForTests();

    // Opens every box not yet open, one box per turn of the event loop, and runs the integrity
    // check of each not yet checked in this run on a worker thread (a connection of its own);
    // a damaged box is replaced by an empty one as at open, back on this thread. Never raises;
    // a second call while one runs returns at once.
    QCoro::Task<void> checkBoxesInBackground();

    using MenuSave = ::MenuSave;
    using BranchSettings = MenuSave::BranchSettings;
    using SpecialGroupsChange = MenuSave::SpecialGroupsChange;
    // Saves every part of `save` as one: after a kill at any moment the store holds wholly the
    // old menu or wholly the new one. It ends once the new menu stands; its rows are made safe
    // against a power cut after that, in the background, and a failure there is logged.
    QCoro::Task<void> saveMenu(MenuSave save);

    QCoro::Task<void> saveProducts(QList<core::Product> products);
    // The signature of the server's replies that the stored products were made from
    // (MenuSave::productsSource), while every menu box still holds the rows of that save;
    // empty otherwise (none saved with one, a box replaced or cleared since). Never raises.
    QCoro::Task<QByteArray> storedProductsSource();
    // Available products, by sort order and then name (code units), each with its variation
    // and add-on lists.
    QCoro::Task<QList<core::Product>> getProducts();
    // Changes whenever what getProducts reads (the product, variation and add-on boxes) may
    // have changed, also when a box is closed and opened again; 0 while any of them is not
    // open. A reader that keeps a converted copy of the products compares it with the stamp
    // it read at.
    quint64 productsStamp() const;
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
    // Starts opening every box but the branch settings and the credentials on the pool.
    void _openBoxesAhead();
    QCoro::Task<QByteArray> _getOrCreateEncryptionKey();
    platform::Box &_box(const char *name);
    struct MenuBoxes;
    MenuBoxes _menuBoxes();
    struct StagedBox;
    // The rows a menu's products are stored as (see the source file).
    struct EncodedRows;
    // The rows of `products` in their order; a large menu is made in a few pool threads.
    static QCoro::Task<std::shared_ptr<EncodedRows>> _encodeProducts(QList<core::Product> products);
    void _planProducts(const QList<core::Product> &products, const QByteArray &source,
        EncodedRows &encoded, std::vector<StagedBox> &plan);
    // Whether the menu boxes all hold the rows of one save.
    bool _menuBoxesWhole();
    void _planCategories(const QList<core::Category> &categories, std::vector<StagedBox> &plan);
    // Waits for the syncs of the logs a save wrote, then has those boxes take the rows into
    // their files; a failed sync is logged.
    QCoro::Task<void> _settleLogsInBackground(
        std::vector<QFuture<void>> syncing, QStringList written, qint64 generation);
    // The generation of the menu in force (the products box must be open).
    qint64 _menuGeneration();
    // Finishes or undoes a menu save cut short in `box`, once per run.
    void _settleMenuBox(platform::Box &box);
    QCoro::Task<void> _openCredentialsBox();
    void _replaceDamagedBox(const QString &name, platform::BoxValueType valueType);
    QCoro::Task<void> clearBoxes(const QStringList &names);

    KeyStorage m_keyStorage;
    QString m_supportFolder;
    platform::BoxStore *m_store;
    // False once the service is gone: a background pass waiting between two boxes stops.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
