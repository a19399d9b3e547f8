/*
 * Checks how the kiosk's records are read from decoded JSON and written back: which key wins when
 * two name the same thing, which defaults stand in for absent members, and which wrong kinds make
 * the whole read fail with an exception. Most tests feed a small JSON literal to a record's
 * fromJson and compare members, or pass the result through toJson and read it again. The store
 * tests mostly start from one complete map and erase or replace single keys in it, so a failure
 * can be traced to the key that was changed. The tests share no state and can run in any order.
 */
#include "corvantakiosk/models/banner_settings.h"
#include "corvantakiosk/models/branch_model.h"
#include "corvantakiosk/models/dining_order_response.h"
#include "corvantakiosk/models/seat_range.h"
#include "corvantakiosk/models/settings.h"
#include "corvantakiosk/models/store_info.h"
#include "corvantakiosk/models/table_model.h"
#include "corvantakiosk/models/user.h"

#include "core_package/json/json.h"

#include <QTest>

using namespace core::json;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// A record with every member present and of the right kind.
Json fullStoreMap()
{
    // Some tests rely on particular values here. updated_at has six fraction digits and a Z while
    // created_at has neither, so one parse covers both date forms. The tax amount is the integer 5
    // beside the decimal rate 2.5, which lets the round-trip test see that an integer comes out as
    // 5.0. Changing such a value means changing the tests that name it.
    return parsed(R"({
        "branchId": 7, "branchName": "MG Road", "branchEmail": "mg@example.test",
        "branchPhone": "+91 1", "branchAddress": "1 MG Road", "city": "Pune", "state": "MH",
        "zipCode": "411001", "tenantId": 3, "tenantName": "Chai Co", "subdomain": "chai",
        "device": {"type": "kiosk", "branch_id": 7, "updated_at": "2024-05-01T10:00:00.123456Z",
                   "created_at": "2024-04-01T09:30:00", "id": 42},
        "kioskSettings": {"payment_modes": ["cash", "upi"], "kot_print": true,
                          "kot_print_with_qr": false, "customer_phone_mandatory": true,
                          "admin_pin": "4321"},
        "payment_gateways": [{"slug": "cashfree", "name": "Cashfree", "id": 1, "secret": "s"}],
        "razorpay_settings": {"key": "k", "razorpay_key": "rk", "razorpay_mode": "live",
                              "razorpay_status": "on"},
        "licenses": {"food_license_number": "F1", "business_license_number": "B1",
                     "alcohol_license_number": "A1"},
        "taxes": {"tax_reg_number": "GST1", "applied_taxes": [{"tax_name": "CGST", "rate": 2.5,
                                                               "amount": 5}]},
        "posSettings": {"seat_screens": ["Hall"]},
        "outletType": "restaurant",
        "menuFilterSettings": {"veg_non_veg": true}
    })");
}

// Turns the outcome of a parse into one text the data rows can state: the field path carried by a
// JsonTypeError, "<format>" for a JsonFormatError, or an empty text when the parse succeeds. An
// empty result therefore means that nothing was rejected, so a row expecting a failure must name a
// non-empty field. Other exception types are not caught here.
QString typeErrorOf(const Json &map)
{
    try {
        StoreInfo::fromJson(map);
    } catch (const JsonTypeError &error) {
        return error.field();
    } catch (const JsonFormatError &) {
        return QStringLiteral("<format>");
    }
    return {};
}

} // namespace

// Needed for Json to be a column type in addColumn and QFETCH, which carry values through Qt's
// meta-type system. It has to stand at global scope and before the first use of such a column.
Q_DECLARE_METATYPE(core::json::Json)

class StoreRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta-object and runs them in the order declared. A
    // slot whose name ends in _data is not a test itself: it fills the table for the slot of the
    // same name, which then runs once for each row.
    void storeInfoReadsEveryMember();
    void storeInfoRoundTripsThroughItsJsonForm();
    void storeInfoWritesKeysInOrderWithNullForAbsent();
    void storeInfoWithoutOptionalPartsParses();
    void outletTypeTakesFirstKeyHoldingAValue_data();
    void outletTypeTakesFirstKeyHoldingAValue();
    void storeInfoFailsAsAWholeOnWrongKinds_data();
    void storeInfoFailsAsAWholeOnWrongKinds();
    void deviceReadsEitherKeyAndWritesSnakeCaseDates();
    void kioskSettingsDefaultsWhenEmpty();
    void appliedTaxTakesIntegerRateAsDecimal();
    void branchTakesTenantAndLogoFromRestaurantFirst();
    void branchParsesDistance_data();
    void branchParsesDistance();
    void branchDoesNotWriteReadOnlyMembers();
    void branchRejectsWrongKinds_data();
    void branchRejectsWrongKinds();
    void settingsPhoneVerificationFallsBackToFive_data();
    void settingsPhoneVerificationFallsBackToFive();
    void settingsDefaultsAndTextKinds();
    void userKeepsNullPhoneAndDefaultBalances();
    void userAndTableRoundTrip();
    void orderReplyTakesOrderIdWhenIdAbsent();
    void orderReplyRejectsTextId();
    void seatRangeReadsRowsAndMaximum_data();
    void seatRangeReadsRowsAndMaximum();
    void homeBannerSetHasThreeImages();
};

void StoreRecordsTest::storeInfoReadsEveryMember()
{
    const StoreInfo info = StoreInfo::fromJson(fullStoreMap());
    QCOMPARE(info.branchId, 7);
    QCOMPARE(info.tenantName, QStringLiteral("Chai Co"));
    QVERIFY(info.device);
    QCOMPARE(info.device->id, 42);
    QCOMPARE(info.device->branchId, 7);
    // The fraction .123456 is held in two parts: QDateTime resolves milliseconds and takes 123,
    // and the remaining 456 microseconds are kept beside it.
    QCOMPARE(info.device->updatedAt.microsecond, 456);
    // The Z at the end of the text has to survive as UTC, or the time would be written back
    // without it.
    QCOMPARE(info.device->updatedAt.dateTime.timeSpec(), Qt::UTC);
    QCOMPARE(info.kioskSettings->paymentModes, QStringList({"cash", "upi"}));
    QCOMPARE(info.kioskSettings->adminPin, QStringLiteral("4321"));
    QCOMPARE(info.razorpaySettings->razorpayMode, QStringLiteral("live"));
    QCOMPARE(info.licenses->alcoholLicenseNumber, QStringLiteral("A1"));
    QCOMPARE(info.taxes->appliedTaxes.size(), 1);
    // The map has the integer 5 here; a decimal member accepts it and holds 5.0.
    QCOMPARE(info.taxes->appliedTaxes[0].amount, 5.0);
    QCOMPARE(info.outletType, QStringLiteral("restaurant"));
    // The presence check comes first, so the optional is dereferenced only when it holds a map.
    QVERIFY(info.menuFilterSettings && (*info.menuFilterSettings)["veg_non_veg"] == Json(true));
}

void StoreRecordsTest::storeInfoRoundTripsThroughItsJsonForm()
{
    const StoreInfo info = StoreInfo::fromJson(fullStoreMap());
    // Reading the written form again proves that toJson uses keys and kinds which fromJson
    // accepts, for the nested records as well as the top level.
    const StoreInfo back = StoreInfo::fromJson(info.toJson());
    QVERIFY(back == info);
    // Its text form survives a second trip unchanged (dates, decimals and key order included).
    QCOMPARE(dump(back.toJson()), dump(info.toJson()));
    // Equal records could still share a loss made on the first read, so the text itself is
    // searched for the full six digits and the Z.
    QVERIFY2(dump(info.toJson())
                 .contains(QStringLiteral("\"updated_at\":\"2024-05-01T10:00:00.123456Z\"")),
        qPrintable(dump(info.toJson())));
    QVERIFY(dump(info.toJson()).contains(QStringLiteral("\"amount\":5.0")));
}

void StoreRecordsTest::storeInfoWritesKeysInOrderWithNullForAbsent()
{
    // Just the eight members the store cannot do without are given. The three address texts, the
    // outlet type and the optional parts are left out, to show what is written in their place.
    const StoreInfo info = StoreInfo::fromJson(parsed(R"({"branchId": 1, "branchName": "b",
        "branchEmail": "e", "branchPhone": "p", "branchAddress": "a", "tenantId": 2,
        "tenantName": "t", "subdomain": "s"})"));
    QStringList keys;
    const Json map = info.toJson();
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << QString::fromStdString(it.key());
    // The expected order is not alphabetical (zipCode comes before tenantId), so this passes only
    // if the map keeps keys in the order they were written. Absent members have their place in the
    // list too: they are written and not skipped.
    QCOMPARE(keys,
        QStringList({"branchId", "branchName", "branchEmail", "branchPhone", "branchAddress",
            "city", "state", "zipCode", "tenantId", "tenantName", "subdomain", "device",
            "kioskSettings", "payment_gateways", "razorpay_settings", "licenses", "taxes",
            "posSettings", "outletType", "menuFilterSettings"}));
    // These parts are optional records, lists or maps, and an absent one is written as null. The
    // comparison above has already shown that the keys exist, which matters because map is const
    // and its operator[] cannot add a missing key.
    for (const char *key : {"device", "kioskSettings", "payment_gateways", "razorpay_settings",
             "licenses", "taxes", "posSettings", "menuFilterSettings"})
        QVERIFY2(map[key].is_null(), key);
    // An absent plain text is different from an absent part: it is written as an empty text.
    // QCOMPARE treats a null QString and an empty one as equal.
    QCOMPARE(textOf(map["city"]), QString());
}

void StoreRecordsTest::storeInfoWithoutOptionalPartsParses()
{
    // Starts from the complete map, so the required members stay valid and only the optional parts
    // vary. A list for posSettings is tolerated and gives none, while a list for device makes the
    // read fail, as the table of wrong kinds shows.
    Json map = fullStoreMap();
    for (const char *key : {"device", "kioskSettings", "payment_gateways", "razorpay_settings",
             "licenses", "taxes", "posSettings", "menuFilterSettings"})
        map.erase(key);
    map["posSettings"] = Json::array(); // a list there gives none, no failure
    const StoreInfo info = StoreInfo::fromJson(map);
    QVERIFY(!info.device && !info.kioskSettings && !info.paymentGateways && !info.razorpaySettings);
    QVERIFY(!info.licenses && !info.taxes && !info.posSettings && !info.menuFilterSettings);
}

void StoreRecordsTest::outletTypeTakesFirstKeyHoldingAValue_data()
{
    QTest::addColumn<Json>("keys");
    QTest::addColumn<QString>("expected");
    // The camel-case key is looked at first and the snake-case key second. A null counts as
    // holding no value, so it does not hide the other key: {"outletType": null, "outlet_type":
    // "apparel"} gives "apparel". With neither key the result is an empty text and not a failure.
    QTest::newRow("only snake") << parsed(R"({"outlet_type": "grocery_store"})") << "grocery_store";
    QTest::newRow("neither") << parsed("{}") << "";
    QTest::newRow("camel wins") << parsed(R"({"outletType": "salon", "outlet_type": "apparel"})")
                                << "salon";
    QTest::newRow("null camel passes on")
        << parsed(R"({"outletType": null, "outlet_type": "apparel"})") << "apparel";
}

void StoreRecordsTest::outletTypeTakesFirstKeyHoldingAValue()
{
    QFETCH(Json, keys);
    QFETCH(QString, expected);
    Json map = fullStoreMap();
    // The complete map has its own outletType, which would win over the snake-case key, so it must
    // go before the keys of the row are copied in.
    map.erase("outletType");
    for (auto it = keys.begin(); it != keys.end(); ++it)
        map[it.key()] = it.value();
    QCOMPARE(StoreInfo::fromJson(map).outletType, expected);
}

void StoreRecordsTest::storeInfoFailsAsAWholeOnWrongKinds_data()
{
    // A path is split at "/" to reach a nested member, while the expected field uses the reader's
    // own form, with dots and list indexes. The path "taxes/applied_taxes" with the list [{"rate":
    // "5"}] is thus expected to be reported as taxes.applied_taxes[0].rate.
    QTest::addColumn<QString>("path");
    QTest::addColumn<Json>("value"); // null: remove the key
    QTest::addColumn<QString>("field");
    QTest::newRow("missing branchId") << "branchId" << Json() << "branchId";
    QTest::newRow("branchId as text") << "branchId" << Json("7") << "branchId";
    // A whole number written as a decimal is still the wrong kind for an id: 7.0 is rejected and
    // not rounded to 7.
    QTest::newRow("branchId as 7.0") << "branchId" << Json(7.0) << "branchId";
    QTest::newRow("missing subdomain") << "subdomain" << Json() << "subdomain";
    QTest::newRow("city as number") << "city" << Json(5) << "city";
    QTest::newRow("outlet type as number") << "outletType" << Json(1) << "outletType";
    QTest::newRow("device as list") << "device" << Json::array() << "device";
    QTest::newRow("kiosk settings as text") << "kioskSettings" << Json("x") << "kioskSettings";
    QTest::newRow("gateways not a list")
        << "payment_gateways" << Json::object() << "payment_gateways";
    // The first entry is acceptable and the second is not. The error names the list as a whole,
    // without an index, unlike the tax entries further down, whose errors carry [0].
    QTest::newRow("gateways with a text")
        << "payment_gateways" << parsed(R"([{}, "x"])") << "payment_gateways";
    QTest::newRow("pin as number")
        << "kioskSettings/admin_pin" << Json(1234) << "kioskSettings.admin_pin";
    QTest::newRow("flag as number")
        << "kioskSettings/kot_print" << Json(1) << "kioskSettings.kot_print";
    QTest::newRow("mode not text")
        << "kioskSettings/payment_modes" << parsed("[1]") << "kioskSettings.payment_modes";
    QTest::newRow("razorpay key number")
        << "razorpay_settings/key" << Json(1) << "razorpay_settings.key";
    QTest::newRow("licence number")
        << "licenses/food_license_number" << Json(9) << "licenses.food_license_number";
    QTest::newRow("rate as text") << "taxes/applied_taxes" << parsed(R"([{"rate": "5"}])")
                                  << "taxes.applied_taxes[0].rate";
    QTest::newRow("tax entry not a map")
        << "taxes/applied_taxes" << parsed("[3]") << "taxes.applied_taxes[0]";
    QTest::newRow("device id text") << "device/id" << Json("42") << "device.id";
    QTest::newRow("device date missing") << "device/created_at" << Json() << "device.created_at";
    // The value has the right kind, a text, but cannot be read as a date. That raises the format
    // error and not the type error, so there is no field path to compare.
    QTest::newRow("device date not ISO") << "device/updated_at" << Json("yesterday") << "<format>";
}

void StoreRecordsTest::storeInfoFailsAsAWholeOnWrongKinds()
{
    QFETCH(QString, path);
    QFETCH(Json, value);
    QFETCH(QString, field);
    Json map = fullStoreMap();
    const QStringList parts = path.split('/');
    Json *target = &map;
    // Walks to the map that holds the last part of the path. For "kioskSettings/admin_pin" the
    // loop runs once and leaves target on the kioskSettings map; for "branchId" it does not run
    // and target stays on the whole map. The keys walked through exist already, so nothing is
    // inserted on the way.
    for (int i = 0; i < parts.size() - 1; ++i)
        target = &(*target)[parts[i].toStdString()];
    // Json() in a row stands for a missing key, so these rows cannot test what an explicit null
    // does.
    if (value.is_null())
        target->erase(parts.last().toStdString());
    else
        (*target)[parts.last().toStdString()] = value;
    QCOMPARE(typeErrorOf(map), field);
}

void StoreRecordsTest::deviceReadsEitherKeyAndWritesSnakeCaseDates()
{
    // Both spellings of the branch id are present with different values, so the result shows which
    // one wins: 7 from branch_id. The update time is given only in camel case and the creation
    // date has no time part, which is read as midnight.
    const Json both
        = parsed(R"({"type": "k", "branch_id": 7, "branchId": 9, "updatedAt": "2024-01-02T03:04:05",
                                 "created_at": "2024-01-01", "id": 1})");
    const DeviceInfo device = DeviceInfo::fromJson(both);
    QCOMPARE(device.branchId, 7);
    QCOMPARE(DeviceInfo::fromJson(parsed(R"({"type": "k", "branchId": 9, "updated_at": "2024-01-02",
                                             "created_at": "2024-01-01", "id": 1})"))
                 .branchId,
        9);
    // Writing does not mirror reading. The branch id goes out in camel case although the
    // snake-case key is preferred on input, and the dates go out in snake case. A single branchId
    // is accepted on input, so the written map still reads back equal.
    const Json written = device.toJson();
    QVERIFY(written.contains("branchId") && !written.contains("branch_id"));
    // Without microseconds the fraction has three digits, and a time given without a zone is
    // written without a Z.
    QCOMPARE(textOf(written["updated_at"]), QStringLiteral("2024-01-02T03:04:05.000"));
    QCOMPARE(textOf(written["created_at"]), QStringLiteral("2024-01-01T00:00:00.000"));
    QVERIFY(DeviceInfo::fromJson(written) == device);
}

// An empty map is a valid set of settings: the flags become false and the pin an empty text. No
// member of this record is required, in contrast to the device, where a missing date fails.
void StoreRecordsTest::kioskSettingsDefaultsWhenEmpty()
{
    const KioskSettings settings = KioskSettings::fromJson(Json::object());
    QVERIFY(settings.paymentModes.isEmpty());
    QVERIFY(!settings.kotPrint && !settings.kotPrintWithQr && !settings.customerPhoneMandatory);
    QCOMPARE(settings.adminPin, QString());
}

void StoreRecordsTest::appliedTaxTakesIntegerRateAsDecimal()
{
    const AppliedTax tax = AppliedTax::fromJson(parsed(R"({"rate": 5})"));
    QCOMPARE(tax.rate, 5.0);
    // 5 and 5.0 compare equal as numbers, so the comparison above cannot tell them apart. The kind
    // is checked separately to make sure an integer rate is written as a decimal.
    QVERIFY(tax.toJson()["rate"].is_number_float());
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, AppliedTax::fromJson(parsed(R"({"rate": "5"})")));
}

void StoreRecordsTest::branchTakesTenantAndLogoFromRestaurantFirst()
{
    // The restaurant map wins twice here: its name is taken over the tenant's, and its logo over
    // the branch's own.
    const BranchModel both = BranchModel::fromJson(parsed(R"({"logo_url": "own.png",
        "restaurant": {"id": 1, "name": "R", "logo_url": "r.png"}, "tenant": {"id": 2, "name": "T"}})"));
    QCOMPARE(both.tenant->name, QStringLiteral("R"));
    QCOMPARE(both.logoUrl, QStringLiteral("r.png"));
    // The fallback works member by member: a restaurant without a logo still supplies the tenant,
    // and the logo comes from the branch itself.
    const BranchModel noLogo = BranchModel::fromJson(parsed(R"({"logo_url": "own.png",
        "restaurant": {"id": 1, "name": "R"}})"));
    QCOMPARE(noLogo.logoUrl, QStringLiteral("own.png"));
    // logo_url is lenient about its kind and turns the number 5 into "5", whereas a numeric branch
    // name is rejected.
    const BranchModel tenantOnly
        = BranchModel::fromJson(parsed(R"({"tenant": {"id": 2, "name": "T"}, "logo_url": 5})"));
    QCOMPARE(tenantOnly.tenant->id, 2);
    QCOMPARE(tenantOnly.logoUrl, QStringLiteral("5"));
    QVERIFY(!BranchModel::fromJson(Json::object()).tenant);
}

void StoreRecordsTest::branchParsesDistance_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<double>("expected");
    // A unit after the number is ignored and a thousands comma is dropped, so "1,200 m" gives 1200
    // and not 1. What cannot be read as one number gives 0.0 as a whole: "1.2.3" is not cut down
    // to 1.2, and true does not count as 1.
    QTest::newRow("km text") << Json("2.5 km") << 2.5;
    QTest::newRow("thousands text") << Json("1,200 m") << 1200.0;
    QTest::newRow("true") << Json(true) << 0.0;
    QTest::newRow("integer") << Json(3) << 3.0;
    QTest::newRow("decimal") << Json(4.25) << 4.25;
    QTest::newRow("null") << Json() << 0.0;
    QTest::newRow("no digits") << Json("far") << 0.0;
    QTest::newRow("two points") << Json("1.2.3") << 0.0;
    QTest::newRow("list") << Json::array() << 0.0;
}

void StoreRecordsTest::branchParsesDistance()
{
    QFETCH(Json, value);
    QFETCH(double, expected);
    // The helper is called directly and then through fromJson, to show that the record really uses
    // it. Values of the wrong kind end as 0.0 and raise nothing, so a bad distance does not cost
    // the whole branch.
    QCOMPARE(BranchModel::_parseDistanceValue(value), expected);
    Json map = Json::object();
    map["distance"] = value;
    QCOMPARE(BranchModel::fromJson(map).distance, expected);
}

void StoreRecordsTest::branchDoesNotWriteReadOnlyMembers()
{
    // licenses is a list and taxes a text, shapes that StoreInfo would refuse. The branch accepts
    // them and holds the licenses as the list they came as.
    const BranchModel branch = BranchModel::fromJson(parsed(R"({"id": 4, "pos_settings": {"a": 1},
        "outlet_type": "salon", "menu_filter_settings": {}, "licenses": [1], "taxes": "t",
        "payment_gateways": [{"slug": "x"}], "kiosk_settings": {"kot_print": true}})"));
    QCOMPARE(branch.outletType, QStringLiteral("salon"));
    QVERIFY(branch.licenses && branch.licenses->is_array());
    const Json written = branch.toJson();
    // The count fixes the number of keys written, so a new member in toJson fails here until
    // someone decides whether it should go out. The five keys below are read but must stay out of
    // the result.
    QCOMPARE(written.size(), size_t(16));
    for (const char *key :
        {"pos_settings", "outlet_type", "menu_filter_settings", "licenses", "taxes"})
        QVERIFY2(!written.contains(key), key);
    QVERIFY(written["tenant"].is_null());
    // No distance was given, yet the key is written as a decimal, never as null, while the absent
    // tenant is null.
    QVERIFY(written["distance"].is_number_float());
}

void StoreRecordsTest::branchRejectsWrongKinds_data()
{
    QTest::addColumn<Json>("map");
    // Just the exception type is checked for these rows, not the field it names. An empty list in
    // place of a map is already a wrong kind, and the last row shows that a failure inside the
    // tenant passes up through the branch.
    QTest::newRow("id as text") << parsed(R"({"id": "4"})");
    QTest::newRow("name as number") << parsed(R"({"name": 4})");
    QTest::newRow("status decimal") << parsed(R"({"status": 1.0})");
    QTest::newRow("restaurant list") << parsed(R"({"restaurant": []})");
    QTest::newRow("tenant text") << parsed(R"({"tenant": "t"})");
    QTest::newRow("gateways map") << parsed(R"({"payment_gateways": {}})");
    QTest::newRow("gateway entry text") << parsed(R"({"payment_gateways": ["x"]})");
    QTest::newRow("kiosk settings list") << parsed(R"({"kiosk_settings": []})");
    QTest::newRow("tenant id text") << parsed(R"({"tenant": {"id": "1"}})");
}

void StoreRecordsTest::branchRejectsWrongKinds()
{
    QFETCH(Json, map);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, BranchModel::fromJson(map));
}

void StoreRecordsTest::settingsPhoneVerificationFallsBackToFive_data()
{
    QTest::addColumn<Json>("map");
    QTest::addColumn<qint64>("expected");
    // Whole numbers and texts holding one are taken; the other kinds fall back to 5 without an
    // exception. A "0" is a real value and must not be mistaken for a missing one. The decimal 3.0
    // is not read as 3 but gives 5.
    QTest::newRow("absent") << parsed("{}") << qint64(5);
    QTest::newRow("x") << parsed(R"({"site_phone_verification": "x"})") << qint64(5);
    QTest::newRow("text 0") << parsed(R"({"site_phone_verification": "0"})") << qint64(0);
    QTest::newRow("number 3") << parsed(R"({"site_phone_verification": 3})") << qint64(3);
    QTest::newRow("decimal 3.0") << parsed(R"({"site_phone_verification": 3.0})") << qint64(5);
    QTest::newRow("bool") << parsed(R"({"site_phone_verification": true})") << qint64(5);
    QTest::newRow("null") << parsed(R"({"site_phone_verification": null})") << qint64(5);
}

void StoreRecordsTest::settingsPhoneVerificationFallsBackToFive()
{
    QFETCH(Json, map);
    QFETCH(qint64, expected);
    QCOMPARE(Settings::fromJson(map).sitePhoneVerification, expected);
}

void StoreRecordsTest::settingsDefaultsAndTextKinds()
{
    const Settings settings = Settings::fromJson(Json::object());
    QCOMPARE(settings.siteRoundingMethod, QStringLiteral("none"));
    QCOMPARE(settings.otpDigitLimit, QStringLiteral("4"));
    QCOMPARE(settings.otpExpireTime, QStringLiteral("15"));
    QCOMPARE(settings.siteDefaultCurrencySymbol, QString());
    QVERIFY_THROWS_EXCEPTION(
        JsonTypeError, Settings::fromJson(parsed(R"({"company_address": 1})")));
    // The limit is held as a text with the default "4", and the number 4 is not converted but
    // rejected. This is stricter than site_phone_verification, which takes both kinds.
    QVERIFY_THROWS_EXCEPTION(
        JsonTypeError, Settings::fromJson(parsed(R"({"otp_digit_limit": 4})")));
}

void StoreRecordsTest::userKeepsNullPhoneAndDefaultBalances()
{
    const User user = User::fromJson(parsed(R"({"id": 3, "phone": null})"));
    // A null phone stays absent and does not become an empty text, and it is written as null
    // again.
    QVERIFY(!user.phone);
    QCOMPARE(user.currencyBalance, QStringLiteral("₹0.00"));
    QCOMPARE(user.balance, QStringLiteral("0.00"));
    QVERIFY(user.toJson()["phone"].is_null());
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, User::fromJson(parsed(R"({"role_id": "1"})")));
}

void StoreRecordsTest::userAndTableRoundTrip()
{
    const User user = User::fromJson(parsed(R"({"id": 3, "name": "A", "phone": "98", "role_id": 2,
                                                "order": 4, "currency_balance": "₹5.00"})"));
    QVERIFY(User::fromJson(user.toJson()) == user);
    const TableModel table = TableModel::fromJson(parsed(R"({"id": 1, "name": "T1", "size": 4,
        "branch_id": 7, "status": 1, "qr_code": "q", "branch_phone": "p"})"));
    QVERIFY(TableModel::fromJson(table.toJson()) == table);
    // An absent size reads as 0, while a size given as text raises: a default covers missing
    // values, not wrong ones.
    QCOMPARE(TableModel::fromJson(Json::object()).size, 0);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TableModel::fromJson(parsed(R"({"size": "4"})")));
}

void StoreRecordsTest::orderReplyTakesOrderIdWhenIdAbsent()
{
    // With id absent, order_id supplies it, and the written map then carries 88 under both keys.
    // response_data holds the reply as it was received, so it has no id of its own.
    const DiningOrderResponse reply = DiningOrderResponse::fromJson(parsed(R"({"order_id": 88})"));
    QCOMPARE(*reply.id, 88);
    const Json written = reply.toJson();
    QCOMPARE(written["id"].get<int>(), 88);
    QCOMPARE(written["order_id"].get<int>(), 88);
    QCOMPARE(textOf(written["order_serial_no"]), QString());
    QVERIFY(written["response_data"] == parsed(R"({"order_id": 88})"));
    // A null id counts as absent and lets order_id through; a real id wins when both are given, so
    // 1 is taken and not 5.
    QCOMPARE(*DiningOrderResponse::fromJson(parsed(R"({"id": null, "order_id": 5})")).id, 5);
    QCOMPARE(*DiningOrderResponse::fromJson(parsed(R"({"id": 1, "order_id": 5})")).id, 1);
    QVERIFY(!DiningOrderResponse::fromJson(Json::object()).id);
}

void StoreRecordsTest::orderReplyRejectsTextId()
{
    QVERIFY_THROWS_EXCEPTION(
        JsonTypeError, DiningOrderResponse::fromJson(parsed(R"({"id": "88"})")));
    QVERIFY_THROWS_EXCEPTION(
        JsonTypeError, DiningOrderResponse::fromJson(parsed(R"({"message": 1})")));
}

void StoreRecordsTest::seatRangeReadsRowsAndMaximum_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("max"); // 0: none
    // Missing ends default to A and Z, and letters are trimmed and put in upper case: " b "
    // becomes B. A bad row end, a reversed pair or a value that is not a map voids the whole
    // range. A bad max_number (0 or the text "9") drops just the maximum and keeps the range.
    QTest::newRow("defaults") << parsed("{}") << true << "AZ" << qint64(0);
    QTest::newRow("trimmed lower")
        << parsed(R"({"row_from": " b ", "row_to": "f", "max_number": 12})") << true << "BF"
        << qint64(12);
    QTest::newRow("reversed") << parsed(R"({"row_from": "F", "row_to": "B"})") << false << ""
                              << qint64(0);
    QTest::newRow("two letters") << parsed(R"({"row_from": "AA"})") << false << "" << qint64(0);
    QTest::newRow("digit") << parsed(R"({"row_to": 1})") << false << "" << qint64(0);
    QTest::newRow("zero max") << parsed(R"({"max_number": 0})") << true << "AZ" << qint64(0);
    QTest::newRow("text max") << parsed(R"({"max_number": "9"})") << true << "AZ" << qint64(0);
    QTest::newRow("not a map") << Json("A-Z") << false << "" << qint64(0);
}

void StoreRecordsTest::seatRangeReadsRowsAndMaximum()
{
    QFETCH(Json, value);
    QFETCH(bool, valid);
    QFETCH(QString, rows);
    QFETCH(qint64, max);
    const auto range = SeatRange::fromJson(value);
    QCOMPARE(range.has_value(), valid);
    // An invalid range holds nothing to dereference, so the test ends here for those rows.
    if (!valid)
        return;
    QCOMPARE(QString(range->rowFrom) + range->rowTo, rows);
    // A range without a maximum compares as 0, which is why 0 in the table can stand for none.
    QCOMPARE(range->maxNumber.value_or(0), max);
}

void StoreRecordsTest::homeBannerSetHasThreeImages()
{
    const auto banner = models::BannerSettings::homeDefault();
    // The default set is filled but switched off: images and slide time are ready even though the
    // banner is not enabled.
    QVERIFY(!banner.isEnabled);
    QCOMPARE(banner.images.size(), 3);
    QCOMPARE(banner.slideDuration, std::chrono::seconds(5));
}

// Runs the tests with a QCoreApplication and so without a display. The moc file has to be included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(StoreRecordsTest)
#include "tst_store_records.moc"
