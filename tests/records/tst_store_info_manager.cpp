/*
 * These Qt tests check how StoreInfoManager answers questions about a cached store record. Most
 * build a JSON record, put it in the manager's static cache, then read it back through static
 * getters; others go through initialize(), saveStoreInfo() and the refresh calls, backed by a
 * temporary secure store or a stubbed branch store. The manager, the SecureAppStorage instance and
 * the Qt message handler are process-wide, so init() sets them up before each test and cleanup()
 * undoes them. Log output is captured in a list, because several tests count messages as part of
 * the expected behaviour.
 */
#include "records/store_test_support.h"
#include "support/secret_store_doubles.h"

#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"

#include "core_package/json/json.h"
#include "platform/prefs/preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace core::json;

// QTest::addColumn<Json> and QFETCH carry values in a QVariant, which needs this registration. It
// has to stand outside the anonymous namespace and ahead of the first use.
Q_DECLARE_METATYPE(core::json::Json)

namespace {

// A function-local static is built on first call, so the message handler can append at any moment
// without depending on the initialization order of globals.
QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}

// Severity and context are dropped, so tests match on text alone. While this handler is installed,
// messages land in the list instead of the usual output.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines().append(message);
}

// Counts lines, not occurrences: a line that holds the text twice still adds one.
int linesContaining(const QString &text)
{
    int count = 0;
    for (const QString &line : capturedLines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

// Stands in for the local store, which keeps the branch's POS settings.
class BranchSettingsStub : public BranchSettingsSource
{
public:
    // Empty means that the store answers but has nothing for the branch, which is a different case
    // from a failing store.
    std::optional<Json> settings;
    // Starts at -1 so a test can tell "not asked" from "asked for branch 0".
    qint64 askedFor = -1;
    bool fail = false;
    QCoro::Task<std::optional<Json>> getBranchSettings(qint64 branchId) override
    {
        // Noted before the failure check, so a failing call still shows which branch was asked
        // for.
        askedFor = branchId;
        if (fail)
            throw std::runtime_error("box is damaged");
        // The co_return makes this function a coroutine, so the exception above is kept in the
        // task and surfaces where the task is awaited, not at the call.
        co_return settings;
    }
};

// Builds the standard record, then lets the caller's JSON object override it key by key.
Json record(const char *extra = "{}")
{
    // The tests rely on these exact values. For instance, SGST has no amount, so the tax amounts
    // sum to 5 + 0 = 5 while the rates sum to 2.5 + 2.5 = 5.
    Json map = Json::parse(
        R"({"branchId": 7, "branchName": "MG Road", "tenantId": 3, "tenantName": "Chai Co",
        "device": {"id": 42, "type": "kiosk"},
        "kioskSettings": {"admin_pin": "9911", "payment_modes": ["cash", "upi"], "kot_print": true,
                          "customer_phone_mandatory": true},
        "payment_gateways": [{"slug": "cashfree", "name": "Cashfree", "id": 1, "client_secret": "gw-secret-1"}],
        "razorpay_settings": {"razorpay_key": "rzp-key-2"},
        "taxes": {"tax_reg_number": "GST-T", "applied_taxes": [{"tax_name": "CGST", "rate": 2.5, "amount": 5},
                                                              {"tax_name": "SGST", "rate": 2.5}]},
        "licenses": {"food_license_number": "F1"},
        "outletType": "restaurant"})");
    const Json additions = Json::parse(extra);
    // Top-level keys are replaced whole, not merged. Passing a "kioskSettings" with just
    // "kot_print" therefore drops the PIN and the payment modes, and a null value stays in the
    // record as an explicit null.
    for (auto it = additions.begin(); it != additions.end(); ++it)
        map[it.key()] = it.value();
    return map;
}

} // namespace

using kiosktest::ReadOnlyStore;

// Qt Test runs the private slots as tests in declaration order, and a slot ending in _data
// supplies the rows for its namesake. A new test has to be declared among the slots to be run.
class StoreInfoManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and around each row of a
    // data-driven one, so rows don't inherit each other's cache.
    void init();
    void cleanup();

    void everyGetterHasItsDefaultWithoutARecord();
    void gettersReadTheRecord();
    void outletTypeDecidesRetailAndFilters_data();
    void outletTypeDecidesRetailAndFilters();
    void logoUrlTakesTheFirstPresentValue_data();
    void logoUrlTakesTheFirstPresentValue();
    void adminPinIsReadAsText_data();
    void adminPinIsReadAsText();
    void taxRegNumberFallsBackToTaxes();
    void branchSettingsReplaceRecordPosSettingsWhole();
    void posSettingsGetters();
    void wrongKindsFallBackToDefaultsAndReportOnce();
    void refreshBranchSettingsOnlyWithLocalStoreAndBranch();
    void initializeAndSaveGoThroughSecureStorage();
    void failedSaveKeepsTheRecordInMemoryAndReports();
    void summaryNeverShowsSecrets();
    void theNotifierSaysWhenTheStoreInformationChanges();
    void onlyARecordSavedInThisRunIsInstalled();

private:
    // Kept out of the slots section, since Qt Test would otherwise treat it as a test.
    void useStorage(SecureAppStorage::StoreOpener opener);

    std::unique_ptr<QTemporaryDir> m_dir;
    // SecureAppStorage gets a raw pointer to this object, so the storage instance has to go first.
    std::unique_ptr<platform::Preferences> m_prefs;
    // Whatever handler was active before the test, to be put back by cleanup().
    QtMessageHandler m_previousHandler = nullptr;
};

void StoreInfoManagerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prefs
        = std::make_unique<platform::Preferences>(m_dir->filePath(QStringLiteral("prefs.json")));
    const QString path = m_dir->filePath(QStringLiteral("secure.json"));
    // The path is captured by value because the opener is handed to the storage object, which
    // outlives this function; a reference to the local would dangle.
    useStorage([path]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
        co_return std::make_unique<FileSecretStore>(path);
    });
    // Static state is reset here as well as in cleanup(), so a test doesn't depend on how the
    // process or the preceding test left it.
    StoreInfoManager::clearCaches();
    StoreInfoManager::setBranchSettingsLookup({});
    // Emptied before the handler goes in, so message counts start from zero for the test itself.
    capturedLines().clear();
    m_previousHandler = qInstallMessageHandler(captureMessages);
}

void StoreInfoManagerTest::cleanup()
{
    // Restored first, so messages from the teardown steps below go to the normal handler.
    qInstallMessageHandler(m_previousHandler);
    StoreInfoManager::clearCaches();
    StoreInfoManager::setBranchSettingsLookup({});
    // The order from here on matters: the storage instance holds a pointer to the preferences, and
    // both keep their files in the temporary directory, which is deleted when m_dir is reset.
    SecureAppStorage::replaceInstance(nullptr);
    m_prefs.reset();
    m_dir.reset();
}

// Swaps the process-wide storage instance. init() calls it with a file-backed store, and a test
// may call it again for another kind, as long as m_prefs already exists.
void StoreInfoManagerTest::useStorage(SecureAppStorage::StoreOpener opener)
{
    SecureAppStorage::replaceInstance(
        std::make_unique<SecureAppStorage>(std::move(opener), m_prefs.get()));
}

void StoreInfoManagerTest::everyGetterHasItsDefaultWithoutARecord()
{
    QCOMPARE(StoreInfoManager::branchId(), 0);
    QCOMPARE(StoreInfoManager::tenantId(), 0);
    QCOMPARE(StoreInfoManager::tenantName(), QString());
    QCOMPARE(StoreInfoManager::deviceId(), 0);
    QCOMPARE(StoreInfoManager::deviceType(), QString());
    // With no outlet type the store counts as a food outlet, which is why the veg filter is on and
    // the brand filter off.
    QVERIFY(StoreInfoManager::isFnB());
    QVERIFY(StoreInfoManager::isFilterEnabled(QStringLiteral("veg_non_veg")));
    QVERIFY(!StoreInfoManager::isFilterEnabled(QStringLiteral("brand")));
    QCOMPARE(StoreInfoManager::logoUrl(), QString());
    QVERIFY(!StoreInfoManager::customerPhoneMandatory());
    QCOMPARE(StoreInfoManager::adminPin(), QString());
    QVERIFY(StoreInfoManager::paymentModes().isEmpty());
    QVERIFY(!StoreInfoManager::kotPrint());
    // The two print flags have opposite defaults: kotPrint is off unless set, while kotPrintWithQr
    // is on unless set.
    QVERIFY(StoreInfoManager::kotPrintWithQr());
    QVERIFY(StoreInfoManager::paymentGateways().empty());
    QCOMPARE(StoreInfoManager::activeGatewayLogoAsset(),
        QStringLiteral("assets/images/razorpay-logo.png"));
    QCOMPARE(StoreInfoManager::totalTaxAmount(), 0.0);
    QCOMPARE(StoreInfoManager::taxRegNumber(), QString());
    QCOMPARE(
        StoreInfoManager::packagingChargeApplicableTo(), QStringList({"delivery", "takeaway"}));
    QCOMPARE(StoreInfoManager::packagingChargeValue(), 0.0);
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("none"));
    QCOMPARE(StoreInfoManager::halfHalfPriceRule(), QStringLiteral("highest"));
    QVERIFY(StoreInfoManager::seatScreens().isEmpty());
    QVERIFY(!StoreInfoManager::seatServiceEnabled());
    QVERIFY(!StoreInfoManager::seatRangeFor(QStringLiteral("Hall")));
    // The miss is logged again on repeated reads, unlike the wrong-kind reports, which appear once
    // per record. The bound is loose so that adding a getter doesn't break the test.
    QVERIFY(linesContaining(
                QStringLiteral("[StoreInfoManager] Cache miss - data should be loaded async"))
        > 10);
}

void StoreInfoManagerTest::gettersReadTheRecord()
{
    StoreInfoManager::setCachedStoreInfo(record());
    QCOMPARE(StoreInfoManager::branchId(), 7);
    QCOMPARE(StoreInfoManager::tenantId(), 3);
    QCOMPARE(StoreInfoManager::branchName(), QStringLiteral("MG Road"));
    QCOMPARE(StoreInfoManager::deviceId(), 42);
    QCOMPARE(StoreInfoManager::deviceType(), QStringLiteral("kiosk"));
    QVERIFY(StoreInfoManager::customerPhoneMandatory());
    QCOMPARE(StoreInfoManager::paymentModes(), QStringList({"cash", "upi"}));
    QVERIFY(StoreInfoManager::kotPrint());
    QVERIFY(StoreInfoManager::kotPrintWithQr()); // absent: true
    QVERIFY(StoreInfoManager::isCashfreeEnabled());
    // The record does hold razorpay_settings with a key, but its gateway list names just cashfree,
    // so those settings alone don't enable Razorpay.
    QVERIFY(!StoreInfoManager::isRazorpayEnabled());
    QCOMPARE(StoreInfoManager::activeGatewayLogoAsset(),
        QStringLiteral("assets/images/cashfree-logo.png"));
    QCOMPARE(StoreInfoManager::appliedTaxes().size(), size_t(2));
    // The tax without an amount counts as 0 and does not spoil the sum.
    QCOMPARE(StoreInfoManager::totalTaxAmount(), 5.0);
    QCOMPARE(StoreInfoManager::totalTaxRate(), 5.0);
    QCOMPARE(StoreInfoManager::foodLicenseNumber(), QStringLiteral("F1"));
    QCOMPARE(StoreInfoManager::businessLicenseNumber(), QString());
    QCOMPARE(linesContaining(QStringLiteral("Cache miss")), 0);
}

void StoreInfoManagerTest::outletTypeDecidesRetailAndFilters_data()
{
    QTest::addColumn<QString>("outletType");
    QTest::addColumn<Json>("filters"); // null: no filter settings
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("retail");
    QTest::addColumn<bool>("enabled");
    // An outlet type the manager treats as retail flips both defaults: veg is off and brand is on.
    QTest::newRow("grocery veg filter")
        << "grocery_store" << Json() << "veg_non_veg" << true << false;
    QTest::newRow("grocery brand filter") << "grocery_store" << Json() << "brand" << true << true;
    // An explicit true in the filter settings beats the retail default of off.
    QTest::newRow("grocery names veg") << "grocery_store" << Json::parse(R"({"veg_non_veg": true})")
                                       << "veg_non_veg" << true << true;
    QTest::newRow("restaurant veg") << "restaurant" << Json() << "veg_non_veg" << false << true;
    QTest::newRow("empty type is food") << "" << Json() << "brand" << false << false;
    // Only a JSON boolean true enables a filter. A key that is present with the number 1 gives off
    // and does not fall back to the retail default.
    QTest::newRow("value 1 is not true")
        << "salon" << Json::parse(R"({"brand": 1})") << "brand" << true << false;
    QTest::newRow("false wins") << "apparel" << Json::parse(R"({"brand": false})") << "brand"
                                << true << false;
    // Settings of the wrong shape are treated as absent, so the retail default for brand applies.
    QTest::newRow("filters not a map") << "apparel" << Json("x") << "brand" << true << true;
}

void StoreInfoManagerTest::outletTypeDecidesRetailAndFilters()
{
    QFETCH(QString, outletType);
    QFETCH(Json, filters);
    QFETCH(QString, key);
    QFETCH(bool, retail);
    QFETCH(bool, enabled);
    Json map = record();
    map["outletType"] = toJson(outletType);
    // For a null column the key is left out altogether, so those rows test a missing setting and
    // not an explicit null.
    if (!filters.is_null())
        map["menuFilterSettings"] = filters;
    StoreInfoManager::setCachedStoreInfo(map);
    QCOMPARE(StoreInfoManager::isRetailOutlet(), retail);
    QCOMPARE(StoreInfoManager::isFnB(), !retail);
    QCOMPARE(StoreInfoManager::isFilterEnabled(key), enabled);
}

void StoreInfoManagerTest::logoUrlTakesTheFirstPresentValue_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("expected");
    // A present but empty string is an answer in itself, so "logo" is not consulted.
    QTest::newRow("empty logo_url ends the search") << R"({"logo_url": "", "logo": "l.png"})"
                                                    << "";
    // Null counts as absent, so the search goes on to "logo".
    QTest::newRow("null logo_url passes on") << R"({"logo_url": null, "logo": "l.png"})"
                                             << "l.png";
    // The restaurant entry comes before the tenant one, even though the tenant uses the "logo_url"
    // key.
    QTest::newRow("restaurant")
        << R"({"restaurant": {"logo": "r.png"}, "tenant": {"logo_url": "t.png"}})"
        << "r.png";
    // An empty restaurant map has no logo to offer, so the search moves on to the tenant.
    QTest::newRow("tenant") << R"({"restaurant": {}, "tenant": {"logo": "t.png"}})"
                            << "t.png";
    QTest::newRow("none") << "{}"
                          << "";
    // The number is not turned into the text "5", in contrast to the admin PIN, where numbers are
    // accepted.
    QTest::newRow("number gives default") << R"({"logo_url": 5})"
                                          << "";
}

void StoreInfoManagerTest::logoUrlTakesTheFirstPresentValue()
{
    QFETCH(QString, extra);
    QFETCH(QString, expected);
    // The temporary byte array lives until the end of this statement, and record() has finished
    // parsing it by then.
    StoreInfoManager::setCachedStoreInfo(record(extra.toUtf8().constData()));
    QCOMPARE(StoreInfoManager::logoUrl(), expected);
}

void StoreInfoManagerTest::adminPinIsReadAsText_data()
{
    QTest::addColumn<Json>("pin"); // null: absent
    QTest::addColumn<QString>("expected");
    // Leading zeros survive because a text PIN is returned as it stands; read as a number, "0042"
    // would become 42.
    QTest::newRow("text") << Json("0042") << "0042";
    QTest::newRow("number") << Json(1234) << "1234";
    QTest::newRow("absent") << Json() << "";
}

void StoreInfoManagerTest::adminPinIsReadAsText()
{
    QFETCH(Json, pin);
    QFETCH(QString, expected);
    Json map = record();
    // Just the PIN is removed; the rest of kioskSettings stays, so the empty result comes from the
    // missing key and not from a missing section.
    if (pin.is_null())
        map["kioskSettings"].erase("admin_pin");
    else
        map["kioskSettings"]["admin_pin"] = pin;
    StoreInfoManager::setCachedStoreInfo(map);
    QCOMPARE(StoreInfoManager::adminPin(), expected);
}

void StoreInfoManagerTest::taxRegNumberFallsBackToTaxes()
{
    // An empty licence number falls through to "tax_reg_number" under "taxes". This differs from
    // logoUrl(), where an empty string ends the search.
    StoreInfoManager::setCachedStoreInfo(
        record(R"({"licenses": {"tax_registration_number": ""}})"));
    QCOMPARE(StoreInfoManager::taxRegNumber(), QStringLiteral("GST-T"));
    StoreInfoManager::setCachedStoreInfo(
        record(R"({"licenses": {"tax_registration_number": "LIC-T"}})"));
    QCOMPARE(StoreInfoManager::taxRegNumber(), QStringLiteral("LIC-T"));
}

void StoreInfoManagerTest::branchSettingsReplaceRecordPosSettingsWhole()
{
    StoreInfoManager::setCachedStoreInfo(record(
        R"({"posSettings": {"packaging_charge_type": "fixed", "packaging_charge_value": 10}})"));
    // An empty settings object does not count as a replacement, so the record's own posSettings
    // stay in force.
    StoreInfoManager::setCachedBranchSettings(Json::object());
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("fixed"));
    QCOMPARE(StoreInfoManager::packagingChargeValue(), 10.0);
    // Once the branch settings hold something they hide the record's posSettings completely: the
    // value becomes 4.5 and the type drops to its default instead of staying "fixed".
    StoreInfoManager::setCachedBranchSettings(Json::parse(R"({"packaging_charge_value": 4.5})"));
    QCOMPARE(StoreInfoManager::packagingChargeValue(), 4.5);
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("none")); // not merged
    // Removing the branch settings uncovers the record's posSettings again.
    StoreInfoManager::setCachedBranchSettings(std::nullopt);
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("fixed"));
}

void StoreInfoManagerTest::posSettingsGetters()
{
    StoreInfoManager::setCachedStoreInfo(record());
    StoreInfoManager::setCachedBranchSettings(Json::parse(R"({
        "packaging_charge_applicable_to": ["dine_in", 5], "half_half_price_rule": "average",
        "seat_service_enabled": true, "seat_screens": ["  Hall A ", "", "   ", null, "Balcony"],
        "seat_screen_ranges": {"Hall A": {"row_from": "b", "row_to": "D", "max_number": 20}}})"));
    // Non-text entries are converted, so the number 5 is listed as "5".
    QCOMPARE(StoreInfoManager::packagingChargeApplicableTo(), QStringList({"dine_in", "5"}));
    QCOMPARE(StoreInfoManager::halfHalfPriceRule(), QStringLiteral("average"));
    // Screen names are trimmed, and blank or null entries are dropped: five entries leave two. The
    // range lookup below uses the trimmed name.
    QCOMPARE(StoreInfoManager::seatScreens(), QStringList({"Hall A", "Balcony"}));
    QVERIFY(StoreInfoManager::seatServiceEnabled());
    const auto range = StoreInfoManager::seatRangeFor(QStringLiteral("Hall A"));
    // A failing QVERIFY returns from the test, so the range is not dereferenced when it is empty.
    QVERIFY(range);
    // Row letters are normalized to upper case: "b" in the settings reads as B.
    QCOMPARE(range->rowFrom, QLatin1Char('B'));
    QCOMPARE(*range->maxNumber, 20);
    QVERIFY(!StoreInfoManager::seatRangeFor(QStringLiteral("Balcony"))); // no entry for it
    // The flag is true, but the single screen name is blank and gets dropped. Seat service needs
    // the flag and at least one usable screen.
    StoreInfoManager::setCachedBranchSettings(
        Json::parse(R"({"seat_service_enabled": true, "seat_screens": [" "]})"));
    QVERIFY(!StoreInfoManager::seatServiceEnabled());
    // Here the screen is usable but the flag is the number 1, which is not accepted as true.
    StoreInfoManager::setCachedBranchSettings(
        Json::parse(R"({"seat_service_enabled": 1, "seat_screens": ["A"]})"));
    QVERIFY(!StoreInfoManager::seatServiceEnabled());
}

void StoreInfoManagerTest::wrongKindsFallBackToDefaultsAndReportOnce()
{
    // Each override has a wrong JSON kind somewhere, at the top level or nested, so that one bad
    // value can be shown not to affect the others.
    StoreInfoManager::setCachedStoreInfo(
        record(R"({"branchId": "7", "kioskSettings": {"payment_modes": "cash", "kot_print": "yes"},
                       "taxes": {"applied_taxes": [{"amount": "5"}]}, "device": []})"));
    QCOMPARE(StoreInfoManager::branchId(), 0);
    // Read a second time on purpose: the count of 1 checked below shows that the same problem is
    // not reported twice.
    QCOMPARE(StoreInfoManager::branchId(), 0);
    QVERIFY(StoreInfoManager::paymentModes().isEmpty());
    QVERIFY(!StoreInfoManager::kotPrint());
    QCOMPARE(StoreInfoManager::totalTaxAmount(), 0.0);
    QCOMPARE(StoreInfoManager::deviceId(), 0);
    QCOMPARE(StoreInfoManager::tenantId(), 3); // the rest of the record still reads
    QCOMPARE(
        linesContaining(QStringLiteral("\"branchId\" holds text where integer is expected")), 1);
    // Nested values are reported by their dotted path from the top of the record.
    QCOMPARE(linesContaining(QStringLiteral("\"kioskSettings.payment_modes\"")), 1);
    QCOMPARE(linesContaining(QStringLiteral("\"device\" holds list")), 1);
    // A new record is reported afresh.
    StoreInfoManager::setCachedStoreInfo(record(R"({"branchId": 1.0})"));
    // A decimal is refused even when its value is whole, so 1.0 gives the default 0 and not 1.
    QCOMPARE(StoreInfoManager::branchId(), 0);
    QCOMPARE(linesContaining(QStringLiteral("\"branchId\" holds decimal")), 1);
}

void StoreInfoManagerTest::refreshBranchSettingsOnlyWithLocalStoreAndBranch()
{
    BranchSettingsStub local;
    local.settings = Json::parse(R"({"packaging_charge_type": "percent"})");
    // Branch 0 stands for no known branch. The first refresh below has no lookup to use, and the
    // second has a lookup but still no branch to ask about.
    StoreInfoManager::setCachedStoreInfo(record(R"({"branchId": 0})"));
    kiosktest::waitFor(
        StoreInfoManager::refreshBranchSettingsFromStore()); // no local store registered
    // The lookup refers to a local of this test, so it must not be used after the function ends;
    // cleanup() replaces it with an empty one.
    StoreInfoManager::setBranchSettingsLookup(
        [&local]() -> BranchSettingsSource * { return &local; });
    kiosktest::waitFor(StoreInfoManager::refreshBranchSettingsFromStore()); // branch 0
    // Still -1: the store was not asked at all, instead of being asked for branch 0.
    QCOMPARE(local.askedFor, -1);
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("none"));

    StoreInfoManager::setCachedStoreInfo(record());
    kiosktest::waitFor(StoreInfoManager::refreshBranchSettingsFromStore());
    QCOMPARE(local.askedFor, 7);
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("percent"));

    // A throwing store must not lose settings that were already loaded. The refresh absorbs the
    // exception, logs it once and leaves the cache alone.
    local.fail = true;
    kiosktest::waitFor(StoreInfoManager::refreshBranchSettingsFromStore());
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("percent")); // unchanged
    QCOMPARE(
        linesContaining(QStringLiteral("Could not refresh branch settings: box is damaged")), 1);

    local.fail = false;
    // A successful answer with no settings does clear the cache, unlike a failure. The record has
    // no posSettings either, so the type returns to "none".
    local.settings.reset();
    kiosktest::waitFor(StoreInfoManager::refreshBranchSettingsFromStore());
    QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("none"));
}

void StoreInfoManagerTest::initializeAndSaveGoThroughSecureStorage()
{
    kiosktest::waitFor(StoreInfoManager::initialize());
    // The temporary store starts out with no record, and initializing from it still succeeds and
    // leaves the defaults.
    QCOMPARE(StoreInfoManager::branchId(), 0);
    QVERIFY(
        linesContaining(QStringLiteral("[StoreInfoManager] Initialized with secure storage")) == 1);
    QVERIFY(kiosktest::waitFor(StoreInfoManager::saveStoreInfo(record())));
    QCOMPARE(StoreInfoManager::branchId(), 7);
    QVERIFY(StoreInfoManager::lastSaveError().isEmpty());
    // Emptying the cache proves that the branch id read after the refresh came from storage and
    // not from memory.
    StoreInfoManager::clearCaches();
    kiosktest::waitFor(StoreInfoManager::refreshStoreInfo());
    QCOMPARE(StoreInfoManager::branchId(), 7);
}

void StoreInfoManagerTest::failedSaveKeepsTheRecordInMemoryAndReports()
{
    // Replaces the file-backed store set up by init(). It has to happen before initialize(), so
    // that the manager works with the store that refuses writes.
    useStorage([]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
        co_return std::make_unique<ReadOnlyStore>();
    });
    kiosktest::waitFor(StoreInfoManager::initialize());
    // The failure is reported through the return value, the last error and one log line, yet the
    // new record is still used in memory for this run.
    QVERIFY(!kiosktest::waitFor(StoreInfoManager::saveStoreInfo(record())));
    QCOMPARE(StoreInfoManager::branchId(), 7);
    QCOMPARE(StoreInfoManager::tenantId(), 3);
    QVERIFY(StoreInfoManager::lastSaveError().contains(QStringLiteral("keyring is locked")));
    // Matches the start of the line, so a message that merely quotes this text further on is not
    // counted.
    QCOMPARE(std::count_if(capturedLines().cbegin(), capturedLines().cend(),
                 [](const QString &line) {
                     return line.startsWith(QStringLiteral("Error saving store info: "));
                 }),
        1);
}

void StoreInfoManagerTest::summaryNeverShowsSecrets()
{
    kiosktest::waitFor(StoreInfoManager::initialize());
    QVERIFY(kiosktest::waitFor(StoreInfoManager::saveStoreInfo(record())));
    const QStringList summary = StoreInfoManager::describeStoreInfo();
    // Gateways are summarized by slug, name and id, and the PIN just by whether it is set.
    QVERIFY(summary.join('\n').contains(QStringLiteral("slug: cashfree, name: Cashfree, id: 1")));
    QVERIFY(summary.join('\n').contains(QStringLiteral("Admin PIN: set")));
    // The log lines from initializing and saving are searched too, since a value could leak there
    // as well as in the summary.
    for (const QString &line : capturedLines() + summary) {
        // These must stay equal to the values in record(). If one side changes alone, the check
        // still passes but no longer tests anything.
        for (const char *secret : {"9911", "gw-secret-1", "rzp-key-2"})
            QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
    }
}

void StoreInfoManagerTest::theNotifierSaysWhenTheStoreInformationChanges()
{
    StoreInfoNotifier &notifier = StoreInfoManager::notifier();
    // Created before the first record is cached, because a spy counts only signals sent after its
    // construction.
    QSignalSpy changed(&notifier, &StoreInfoNotifier::changed);
    StoreInfoManager::setCachedStoreInfo(record());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(notifier.property("branchName").toString(), QStringLiteral("MG Road"));
    QCOMPARE(notifier.property("branchId").toLongLong(), 7);
    // The same record again, or the same POS settings again, is no change.
    StoreInfoManager::setCachedStoreInfo(record());
    QCOMPARE(changed.count(), 1);
    // Both keys are needed for the seatServiceEnabled check below: the flag, and a screen with a
    // name.
    const Json pos {{"seat_service_enabled", true}, {"seat_screens", {"Hall"}}};
    StoreInfoManager::setCachedBranchSettings(pos);
    StoreInfoManager::setCachedBranchSettings(pos);
    // One signal for the record and one for the first of the two identical settings calls: 1 + 1 =
    // 2.
    QCOMPARE(changed.count(), 2);
    QVERIFY(notifier.property("seatServiceEnabled").toBool());
    StoreInfoManager::clearCaches();
    // The second clear finds nothing left to drop, so the total rises to 3 and not 4.
    StoreInfoManager::clearCaches();
    QCOMPARE(changed.count(), 3);
    QCOMPARE(notifier.property("branchName").toString(), QString());
}

// The record read back from secure storage is the last run's: it is in the cache, but only a
// record saved in this run counts as put in force, also one equal to the stored one.
void StoreInfoManagerTest::onlyARecordSavedInThisRunIsInstalled()
{
    // The lines up to clearCaches() play the part of an earlier run: the record is saved to the
    // file, then memory is wiped as if the program had restarted.
    kiosktest::waitFor(StoreInfoManager::initialize());
    QVERIFY(kiosktest::waitFor(StoreInfoManager::saveStoreInfo(record())));
    StoreInfoManager::clearCaches();
    QVERIFY(!StoreInfoManager::storeInfoInstalled());

    StoreInfoNotifier &notifier = StoreInfoManager::notifier();
    // Both spies start after that simulated run, so its signals are not counted.
    QSignalSpy changed(&notifier, &StoreInfoNotifier::changed);
    QSignalSpy installed(&notifier, &StoreInfoNotifier::installed);
    // Loading fills the cache and signals a change, but does not mark the record as installed.
    kiosktest::waitFor(StoreInfoManager::initialize());
    QCOMPARE(StoreInfoManager::branchId(), 7);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!StoreInfoManager::storeInfoInstalled());
    QCOMPARE(installed.count(), 0);

    // Saves back exactly what was loaded. That installs the record and sends the installed signal,
    // while changed stays at 1 because the content is equal.
    QVERIFY(kiosktest::waitFor(StoreInfoManager::saveStoreInfo(StoreInfoManager::storeInfo())));
    QVERIFY(StoreInfoManager::storeInfoInstalled());
    QCOMPARE(installed.count(), 1);
    QCOMPARE(changed.count(), 1); // the same record: no change, but in force now
    StoreInfoManager::clearCaches();
    // Clearing the caches withdraws the installed state along with the record.
    QVERIFY(!StoreInfoManager::storeInfoInstalled());
}

QTEST_GUILESS_MAIN(StoreInfoManagerTest)
#include "tst_store_info_manager.moc"
