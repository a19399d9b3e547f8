/*
 * Runs the controllers, pages and models behind the staff settings without showing a window. Most
 * of the information tests save a store record into secure storage, which initTestCase puts over a
 * file in the test's own folder, then let a controller load it and compare the labels and values
 * of its rows. Loads are asynchronous, so a test either waits for the returned task or polls when
 * a page or the registry started the load. Because storage, caches and registry are shared by the
 * whole process, init resets the registry and the caches before each test. The banner and payment
 * tests call their models directly.
 */
#include "controller_fixture.h"
#include "core_package/json/json_errors.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/branch_info_controller.h"
#include "corvantakiosk/view_models/device_info_controller.h"
#include "corvantakiosk/views/settings/banner_settings_page.h"
#include "corvantakiosk/views/settings/info_pages.h"
#include "corvantakiosk/views/settings/payment_integrations.h"
#include "support/task_wait.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace corvanta;
using Json = nlohmann::ordered_json;
using kiosktest::registry;

// Lets the row types travel in a QVariant, which the "rows" column of bannerMediaRows needs. The
// macro has to stand at global scope, hence the full names.
Q_DECLARE_METATYPE(corvanta::InfoRows)
Q_DECLARE_METATYPE(QList<corvanta::BannerMediaModel::Row>)

namespace {

// Keeps the row order, so a comparison with a list checks the order of the rows as well as their
// texts.
QStringList values(const InfoRows &rows)
{
    QStringList list;
    for (const InfoRow &row : rows)
        list << row.value;
    return list;
}

QStringList labels(const InfoRows &rows)
{
    QStringList list;
    for (const InfoRow &row : rows)
        list << row.label;
    return list;
}

// The record as secure storage keeps it, read by the pages' next load.
void storeRecord(const Json &record)
{
    // A failed save is recorded as a test failure, but QVERIFY returns from this helper alone and
    // the calling test carries on.
    QVERIFY(kiosktest::waitFor(StoreInfoManager::saveStoreInfo(record)));
}

// A record with each field the information pages show. Tests copy it and change one or two
// entries, so a differing row can be traced to that change.
const Json kHarbour {{"branchId", 7}, {"tenantId", 3}, {"tenantName", "Harbour Foods"},
    {"subdomain", "harbour"}, {"branchName", "Harbour Street"},
    {"branchEmail", "street@harbour.test"}, {"branchPhone", "0201234567"},
    {"branchAddress", "1 Quay Road"}, {"city", "Portside"}, {"state", "Coast"},
    {"zipCode", "560001"}, {"device", {{"id", 12}, {"type", "kiosk"}}},
    {"licenses", {{"food_license_number", "FSSAI-99"}, {"tax_registration_number", "29ABC"}}}};

} // namespace

// The rules of the staff settings pages, without a window: the branch and device information
// read from the store record, the banner page's media rows and picker filters, and the payment
// integrations list.
class TestSettingsPages : public ControllerFixture
{
    Q_OBJECT

private slots:
    // The storage is initialized before it becomes the shared instance, so no test meets it half
    // open. The folder has to be set up first because the secrets path lies in it.
    void initTestCase()
    {
        useOwnFolders();
        const QString secrets = m_dir.filePath(QStringLiteral("secure.json"));
        auto storage = std::make_unique<SecureAppStorage>(
            [secrets]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
                co_return std::make_unique<FileSecretStore>(secrets);
            });
        kiosktest::waitFor(storage->initialize());
        SecureAppStorage::replaceInstance(std::move(storage));
    }

    // Withdraws the replacement while m_dir, where its file lies, still exists.
    void cleanupTestCase() { SecureAppStorage::replaceInstance(nullptr); }

    // A controller left in the registry would hand the next test its old values through ensure(),
    // and a cached record could hide the newly stored one. Each test that loads a record therefore
    // stores its own first.
    void init()
    {
        resetRegistry();
        StoreInfoManager::clearCaches();
    }

    // Branch information ----------------------------------------------------------------

    void branchInformationRows_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QStringList>("restaurant");
        QTest::addColumn<QStringList>("licences");
        const QString no = QStringLiteral("Not Set");
        // With nothing stored the rows are not dropped: the seven restaurant rows and the two
        // licence rows each show the placeholder.
        QTest::newRow("empty record") << Json::object() << QStringList(7, no) << QStringList(2, no);
        QTest::newRow("the whole record")
            << kHarbour
            << QStringList {"Harbour Street", "street@harbour.test", "0201234567", "1 Quay Road",
                   "Portside", "Coast", "560001"}
            << QStringList {"FSSAI-99", "29ABC"};
        // A missing key and an empty text both end as "Not Set". With the licences map empty, the
        // tax number is taken from "tax_reg_number" under "taxes", giving "29TAXES", while the
        // food licence has no such second source here and stays unset.
        Json gaps = kHarbour;
        gaps.erase("zipCode");
        gaps["branchPhone"] = "";
        gaps["licenses"] = Json::object();
        gaps["taxes"] = {{"tax_reg_number", "29TAXES"}};
        QTest::newRow("no zip, empty phone, tax number only among the taxes")
            << gaps
            << QStringList {"Harbour Street", "street@harbour.test", no, "1 Quay Road", "Portside",
                   "Coast", no}
            << QStringList {no, "29TAXES"};
    }

    void branchInformationRows()
    {
        QFETCH(Json, record);
        QFETCH(QStringList, restaurant);
        QFETCH(QStringList, licences);
        // The caches are dropped after the save, so the load has to fetch the record from storage
        // whatever the save left in memory.
        storeRecord(record);
        StoreInfoManager::clearCaches();
        BranchInfoController controller;
        kiosktest::waitFor(controller.loadStoreInfo());
        // The controller keeps an entry for each of its keys even when the record is empty, so a
        // reader finds absent values under their keys as well.
        QCOMPARE(controller.branchInfo().keys().size(), BranchInfoController::keys().size());
        QCOMPARE(labels(controller.restaurantRows()),
            (QStringList {"Branch Name", "Branch Email", "Branch Phone", "Street Address", "City",
                "State", "ZIP Code"}));
        QCOMPARE(labels(controller.licenceRows()),
            (QStringList {"Food License Number", "Tax Registration (GSTIN)"}));
        QCOMPARE(values(controller.restaurantRows()), restaurant);
        QCOMPARE(values(controller.licenceRows()), licences);
    }

    void branchValueText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QVariant() << "Not Set";
        QTest::newRow("empty text") << QVariant(QString()) << "Not Set";
        // The kind of the value decides: the number 0 counts as unset, while the text "0" in the
        // last row is shown as it stands.
        QTest::newRow("zero") << QVariant(qint64(0)) << "Not Set";
        QTest::newRow("a number") << QVariant(qint64(42)) << "42";
        QTest::newRow("a text") << QVariant(QStringLiteral("x")) << "x";
        QTest::newRow("the text 0") << QVariant(QStringLiteral("0")) << "0";
    }

    void branchValueText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(BranchInfoController::getValueAsString(value), text);
    }

    // A value of the wrong kind fails the whole load: the rows keep what they showed, and
    // the rest of the kiosk still reads the record leniently.
    void aWrongKindKeepsTheBranchValuesShown()
    {
        // A number where a text is expected makes the load fail. As nothing was loaded before, the
        // values that stay are the seven placeholders, and no change is signalled.
        Json bad = kHarbour;
        bad["branchName"] = 42;
        storeRecord(bad);
        BranchInfoController controller;
        QSignalSpy changed(&controller, &BranchInfoController::branchInfoChanged);
        kiosktest::waitFor(controller.loadStoreInfo());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(values(controller.restaurantRows()), QStringList(7, "Not Set"));
        // The manager's own getters judge each field alone: the city is still read from the same
        // record, and the name of the wrong kind comes back as a null text.
        QCOMPARE(StoreInfoManager::city(), QStringLiteral("Portside"));
        QCOMPARE(StoreInfoManager::branchName(), QString());

        // A good load comes first so that the next failure has real values to preserve. The text
        // "seven" as branchId then fails the load, and both the old id 7 and the old name remain.
        storeRecord(kHarbour);
        kiosktest::waitFor(controller.loadStoreInfo());
        QCOMPARE(controller.restaurantRows().first().value, QStringLiteral("Harbour Street"));
        Json badDevice = kHarbour;
        badDevice["branchId"] = "seven";
        storeRecord(badDevice);
        kiosktest::waitFor(controller.loadStoreInfo());
        QCOMPARE(controller.branchInfo().value("branchId").toLongLong(), 7);
        QCOMPARE(controller.restaurantRows().first().value, QStringLiteral("Harbour Street"));
    }

    // One load per registered controller: a page shown again reads the values of that load.
    void thePagesShareOneLoadPerController()
    {
        storeRecord(kHarbour);
        auto page = std::make_unique<BranchInformationPage>();
        // Returns the controller the page already uses, not a new one. It belongs to the registry,
        // so it outlives the page that is destroyed below.
        BranchInfoController *controller = BranchInfoController::ensure();
        // The page starts the load itself and gives the test no task to wait for, hence the
        // polling.
        QTRY_COMPARE(page->restaurantRows()->rowCount(), 7);
        QTRY_COMPARE(page->restaurantRows()->index(0).data(InfoRowsModel::ValueRole).toString(),
            QStringLiteral("Harbour Street"));
        page.reset();

        // The store now differs from what the controller holds, which makes a second load visible:
        // it would bring "Renamed" to the new page.
        Json renamed = kHarbour;
        renamed["branchName"] = "Renamed";
        storeRecord(renamed);
        BranchInformationPage again;
        QCOMPARE(BranchInfoController::ensure(), controller);
        // Compared without polling, because the new page must have the values of the earlier load
        // as soon as it is built.
        QCOMPARE(again.restaurantRows()->index(0).data(InfoRowsModel::ValueRole).toString(),
            QStringLiteral("Harbour Street"));

        // The device controller has not loaded yet, so its first load finds "Renamed". Putting the
        // old record back then shows that a second device page does not load again either. Row 1
        // of the organization rows is the branch.
        DeviceInformationPage device;
        DeviceInfoController *deviceController = DeviceInfoController::ensure();
        QTRY_COMPARE(deviceController->deviceInfo().value("branchName").toString(),
            QStringLiteral("Renamed"));
        storeRecord(kHarbour);
        DeviceInformationPage deviceAgain;
        QCOMPARE(DeviceInfoController::ensure(), deviceController);
        QCOMPARE(deviceAgain.organizationRows()->index(1).data(InfoRowsModel::ValueRole),
            QVariant(QStringLiteral("Renamed")));
    }

    // Device information ----------------------------------------------------------------

    void deviceSections_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QStringList>("organization"); // empty: hidden
        QTest::addColumn<bool>("branchShown");
        QTest::addColumn<QStringList>("branchLabels");
        // Without a device map the id reads as "0" and the type as empty text. The tenant name
        // alone is enough to show the organization section, with a blank branch.
        QTest::newRow("no device map") << Json {{"tenantName", "T"}} << QStringList {"0", ""}
                                       << QStringList {"T", ""} << false << QStringList();
        QTest::newRow("the whole record")
            << kHarbour << QStringList {"12", "KIOSK"}
            << QStringList {"Harbour Foods", "Harbour Street"} << true
            << QStringList {"Email", "Phone", "Address", "City", "State", "ZIP Code"};
        // An empty tenant name hides the organization section although a branch name is stored.
        // The missing e-mail removes its row from the branch details, where the branch page would
        // show a placeholder.
        Json noTenant = kHarbour;
        noTenant["tenantName"] = "";
        noTenant.erase("branchEmail");
        QTest::newRow("no tenant; a phone but no e-mail")
            << noTenant << QStringList {"12", "KIOSK"} << QStringList() << true
            << QStringList {"Phone", "Address", "City", "State", "ZIP Code"};
        // The reverse case: the phone, address and city are still stored, yet without a branch
        // name their section is hidden.
        Json noBranch = kHarbour;
        noBranch["branchName"] = "";
        QTest::newRow("no branch name hides the branch details")
            << noBranch << QStringList {"12", "KIOSK"} << QStringList {"Harbour Foods", ""} << false
            << QStringList();
        // The name alone shows the section, and the list of detail rows is empty. The type is
        // shown in capitals, so "pos" becomes "POS".
        Json bare {{"branchName", "B"}, {"device", {{"id", 0}, {"type", "pos"}}}};
        QTest::newRow("a branch name alone: the header without rows")
            << bare << QStringList {"0", "POS"} << QStringList() << true << QStringList {};
    }

    void deviceSections()
    {
        QFETCH(Json, record);
        QFETCH(QStringList, device);
        QFETCH(QStringList, organization);
        QFETCH(bool, branchShown);
        QFETCH(QStringList, branchLabels);
        storeRecord(record);
        DeviceInfoController controller;
        kiosktest::waitFor(controller.loadDeviceInfo());
        QCOMPARE(labels(controller.deviceRows()), (QStringList {"Device ID", "Device Type"}));
        QCOMPARE(values(controller.deviceRows()), device);
        QCOMPARE(controller.showsOrganization(), !organization.isEmpty());
        // The rows of a hidden section are left unchecked, so an empty expected list stands for
        // "hidden" and not for "no rows".
        if (!organization.isEmpty()) {
            QCOMPARE(labels(controller.organizationRows()), (QStringList {"Tenant", "Branch"}));
            QCOMPARE(values(controller.organizationRows()), organization);
        }
        QCOMPARE(controller.showsBranchDetails(), branchShown);
        if (branchShown)
            QCOMPARE(labels(controller.branchDetailRows()), branchLabels);
    }

    void beforeTheFirstLoadOnlyTheDeviceSectionShowsEmpty()
    {
        DeviceInfoController controller;
        // Before a load the id is empty text, not the "0" that a loaded record without a device
        // gives. The last check shows the other difference from the branch page: here the number 0
        // is a value and not "Not Set".
        QCOMPARE(values(controller.deviceRows()), (QStringList {"", ""}));
        QVERIFY(!controller.showsOrganization());
        QVERIFY(!controller.showsBranchDetails());
        QCOMPARE(DeviceInfoController::getValueAsString(QVariant(qint64(0))), QStringLiteral("0"));
    }

    // A wrong kind ends the load with its type error, which reaches the error guard; the
    // values shown stay.
    void aWrongKindFailsTheDeviceLoad()
    {
        storeRecord(kHarbour);
        DeviceInfoController controller;
        kiosktest::waitFor(controller.loadDeviceInfo());
        Json bad = kHarbour;
        // The whole device map is replaced, so the type is missing as well. That "KIOSK" survives
        // along with "12" shows that no part of the failed record was taken over.
        bad["device"] = {{"id", "twelve"}};
        storeRecord(bad);
        // Waiting on the task rethrows what ended it, so the caller sees the type error itself.
        QVERIFY_THROWS_EXCEPTION(
            core::json::JsonTypeError, kiosktest::waitFor(controller.loadDeviceInfo()));
        QCOMPARE(values(controller.deviceRows()), (QStringList {"12", "KIOSK"}));

        QStringList reported;
        ErrorGuard::install(
            [&reported](const QString &error, const QString &) { reported << error; });
        // Registering the controller sets off its load with nobody waiting on the task, so the
        // error can only surface through the guard. The record with the bad device is still the
        // stored one.
        registry().put(std::make_unique<DeviceInfoController>());
        QTRY_COMPARE(reported.size(), 1);
        // The handler writes into the local list by reference, so it is taken out before that list
        // goes out of scope.
        ErrorGuard::uninstall();
        QVERIFY(!reported.first().isEmpty());
    }

    // Banner page -----------------------------------------------------------------------

    void bannerMediaRows_data()
    {
        using Row = BannerMediaModel::Row;
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<Row>>("rows");
        const QStringList images {"/d/banners/1_a.png", "/d/banners/2_b.png"};
        QTest::newRow("slideshow: the images in order")
            << "slideshow" << QList<Row> {{images[0], false}, {images[1], false}};
        QTest::newRow("video: the video alone")
            << "video" << QList<Row> {{"/d/banners/3_v.mp4", true}};
    }

    void bannerMediaRows()
    {
        using Row = BannerMediaModel::Row;
        QFETCH(QString, type);
        QFETCH(QList<Row>, rows);
        // Images and a video are passed in both cases, so the type alone decides which of them
        // become rows.
        QCOMPARE(BannerMediaModel::rowsFor(
                     type, {"/d/banners/1_a.png", "/d/banners/2_b.png"}, "/d/banners/3_v.mp4"),
            rows);
        // An empty video path gives no row at all, not one row without a name.
        QCOMPARE(BannerMediaModel::rowsFor(type, {}, {}).size(), 0);
        QCOMPARE(BannerMediaModel::fileNameOf("/d/banners/1700000000000_very long name.png"),
            QStringLiteral("1700000000000_very long name.png"));
    }

    // Rows come and go as row changes: the rows that stay keep their delegates.
    void bannerMediaModelReportsRowChanges()
    {
        BannerMediaModel model;
        // Checks the model's signals against its row counts and indexes during each change, and
        // reports a mismatch as a test failure.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The first call inserts two rows in one step and the second appends c.png, which makes
        // two insertions. The third drops b.png, one removal at row 1, with c.png moving up to
        // that row. A model reset would give the same final rows but rebuild the delegates.
        model.setRows(BannerMediaModel::rowsFor("slideshow", {"/a.png", "/b.png"}, {}));
        model.setRows(BannerMediaModel::rowsFor("slideshow", {"/a.png", "/b.png", "/c.png"}, {}));
        model.setRows(BannerMediaModel::rowsFor("slideshow", {"/a.png", "/c.png"}, {}));
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(removed.count(), 1);
        // Argument 1 of rowsRemoved is the first removed row; argument 0 is the parent index.
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.index(1).data(BannerMediaModel::FileNameRole).toString(), "c.png");
        // Two rows are left, so row 2 is out of range and must yield an invalid value.
        QVERIFY(!model.index(2).data(BannerMediaModel::PathRole).isValid());
    }

    void thePickerOffersThePicturesAndVideosItCanShow()
    {
        using Kind = BannerMediaPicker::Kind;
        // The filter is compared as a whole text, so the order of the extensions, which is
        // alphabetical, counts as well as their presence.
        QCOMPARE(BannerMediaPicker::nameFilters(Kind::Images),
            QStringList {"Images (*.bmp *.gif *.jpeg *.jpg *.png)"});
        QCOMPARE(BannerMediaPicker::nameFilters(Kind::Video),
            QStringList {"Videos (*.avi *.flv *.mkv *.mov *.mp4 *.mpeg *.webm *.wmv)"});
    }

    // Payment integrations --------------------------------------------------------------

    void fourIntegrationsNoneConfiguredWhateverTheRecordSays()
    {
        // The cached record names an active gateway, so a model that consulted it would show a
        // different status for Razorpay.
        StoreInfoManager::setCachedStoreInfo(
            Json {{"paymentGateways", Json::array({{{"slug", "razorpay"}, {"is_active", true}}})}});
        PaymentIntegrationsModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row) {
            names << model.index(row).data(PaymentIntegrationsModel::NameRole).toString();
            QCOMPARE(model.index(row).data(PaymentIntegrationsModel::StatusRole).toString(),
                QStringLiteral("Not Configured"));
        }
        QCOMPARE(names, (QStringList {"Pine Labs", "Razorpay", "Stripe", "Card Terminals"}));
    }
};

QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
