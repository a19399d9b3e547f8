/*
 * Checks the JSON value helpers with Qt Test: text forms, number parsing, casts, member readers,
 * ISO date-times, UTF-16 ordering and the streaming writer. A slot ending in _data fills a table
 * of named rows, and its partner then runs once per row, where QFETCH reads the columns by name.
 * Slots without a partner build their input in place. The class has no fields, so the cases share
 * only process state, such as the TZ variable. The writer is measured against dumpUtf8, byte for
 * byte.
 */
#include "core_package/json/json.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace core::json;

// A table cell passes through Qt's meta-type system, so addColumn<Json> needs the type declared
// there, at global scope and ahead of the first use.
Q_DECLARE_METATYPE(core::json::Json)

class JsonValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void textFormOfValues_data();
    void textFormOfValues();
    void fixedTextRoundsExactBinaryValueHalfAwayFromZero_data();
    void fixedTextRoundsExactBinaryValueHalfAwayFromZero();
    void parsesIntegers_data();
    void parsesIntegers();
    void parsesDecimals_data();
    void parsesDecimals();
    void castsRaiseTypeErrors_data();
    void castsRaiseTypeErrors();
    void absentAndNullTakeDefaults();
    void requiredMembersRaiseWhenAbsentOrNull();
    void firstOfTwoKeysWinsWhenItHoldsAValue();
    void listsOfMapsAndTextsCheckEveryElement();
    void lenientReadersNeverRaise();
    void typeErrorNamesTheNestedField();
    void writesIsoDateTimes_data();
    void writesIsoDateTimes();
    void readsIsoDateTimes_data();
    void readsIsoDateTimes();
    void rejectsBadIsoDateTimes_data();
    void rejectsBadIsoDateTimes();
    void localTimesReadTheSystemZoneOnce();
    void ordersTextsByUtf16CodeUnits_data();
    void ordersTextsByUtf16CodeUnits();
    void jsonTextKeepsKindsAndKeyOrder();
    void malformedJsonTextGivesFormatErrorWithoutEchoingInput();
    void writerWritesWhatDumpWrites_data();
    void writerWritesWhatDumpWrites();
};

void JsonValuesTest::textFormOfValues_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << Json(12) << "12";
    QTest::newRow("negative integer") << Json(-7) << "-7";
    QTest::newRow("unsigned big") << Json::parse("18446744073709551615") << "18446744073709551615";
    QTest::newRow("decimal") << Json(12.5) << "12.5";
    QTest::newRow("integral decimal keeps .0") << Json(120.0) << "120.0";
    QTest::newRow("zero decimal") << Json(0.0) << "0.0";
    QTest::newRow("shortest digits") << Json(0.1) << "0.1";
    QTest::newRow("sum not exact") << Json(0.1 + 0.2) << "0.30000000000000004";
    // 1e20 is still written out in full with its 21 digits; exponent form starts at 1e21 itself
    // and, at the small end, below 0.000001.
    QTest::newRow("large fixed") << Json(1e20) << "100000000000000000000.0";
    QTest::newRow("exponent above 1e21") << Json(1e21) << "1e+21";
    QTest::newRow("exponent with digits") << Json(1.5e22) << "1.5e+22";
    QTest::newRow("small fixed") << Json(0.000001) << "0.000001";
    QTest::newRow("small exponent") << Json(1e-7) << "1e-7";
    QTest::newRow("small exponent digits") << Json(-2.5e-8) << "-2.5e-8";
    QTest::newRow("true") << Json(true) << "true";
    QTest::newRow("false") << Json(false) << "false";
    QTest::newRow("null") << Json(nullptr) << "null";
    QTest::newRow("text as itself") << Json("₹ 12") << "₹ 12";
    // Texts and keys inside lists and maps stand without quotes, so this form is for reading and
    // cannot be parsed back as JSON.
    QTest::newRow("list") << Json::parse(R"([1, "a", 2.0])") << "[1, a, 2.0]";
    QTest::newRow("map") << Json::parse(R"({"k": 1, "m": {"x": null}})") << "{k: 1, m: {x: null}}";
}

void JsonValuesTest::textFormOfValues()
{
    QFETCH(Json, value);
    QFETCH(QString, expected);
    QCOMPARE(textForm(value), expected);
}

// Rounding goes by the value the double really holds, not by the decimal typed in the source.
// 0.125 is exactly 1/8, a true tie, and goes up to 0.13; 2.675 is stored as 2.67499999..., which
// is below the tie and gives 2.67.
void JsonValuesTest::fixedTextRoundsExactBinaryValueHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact tie rounds up") << 0.125 << 2 << "0.13";
    QTest::newRow("binary value below the tie") << 2.675 << 2 << "2.67";
    QTest::newRow("1.005 is below the tie") << 1.005 << 2 << "1.00";
    QTest::newRow("negative tie away from zero") << -0.125 << 2 << "-0.13";
    // Half to even would give 0 and 2 for these two rows; half away from zero gives 1 and 3.
    QTest::newRow("0.5 to no digits") << 0.5 << 0 << "1";
    QTest::newRow("2.5 to no digits") << 2.5 << 0 << "3";
    QTest::newRow("carry into integer") << 9.995 << 2 << "9.99"; // 9.99499999...
    QTest::newRow("carry through nines") << 99.999 << 2 << "100.00";
    QTest::newRow("integer gets zeros") << 150.0 << 2 << "150.00";
    QTest::newRow("12.5") << 12.5 << 2 << "12.50";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
    // -0.0 loses its sign while -0.001, which also rounds to zero, keeps it. The sign therefore
    // follows whether the value is below zero, not the sign bit or the rounded digits.
    QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
    QTest::newRow("tiny negative") << -0.001 << 2 << "-0.00";
    QTest::newRow("tiny positive") << 1e-300 << 2 << "0.00";
    QTest::newRow("0.045 below tie") << 0.045 << 2 << "0.04"; // 0.04499999...
    QTest::newRow("big") << 123456789.125 << 2 << "123456789.13";
    QTest::newRow("1e21 falls back") << 1e21 << 2 << "1e+21";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 2 << "NaN";
}

void JsonValuesTest::fixedTextRoundsExactBinaryValueHalfAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(fixedText(value, digits), expected);
    // twoDecimals has to agree with fixedText at two digits, so rows for other digit counts skip
    // it.
    if (digits == 2)
        QCOMPARE(twoDecimals(value), expected);
}

void JsonValuesTest::parsesIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("plain") << "12" << true << qint64(12);
    QTest::newRow("blanks around") << "  7 " << true << qint64(7);
    QTest::newRow("plus") << "+5" << true << qint64(5);
    QTest::newRow("minus") << "-5" << true << qint64(-5);
    // Hexadecimal is taken here, 0x1F being 1 * 16 + 15 = 31, whereas parseDecimal refuses 0x10.
    QTest::newRow("hex") << "0x1F" << true << qint64(31);
    QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("min") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("decimal") << "2.5" << false << qint64(0);
    QTest::newRow("integral decimal") << "3.0" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("trailing letters") << "12a" << false << qint64(0);
    QTest::newRow("thousands") << "1,200" << false << qint64(0);
    QTest::newRow("inner blank") << "1 2" << false << qint64(0);
    QTest::newRow("x") << "x" << false << qint64(0);
}

void JsonValuesTest::parsesIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(qint64, expected);
    const auto value = parseInteger(text);
    QCOMPARE(value.has_value(), parses);
    if (parses)
        QCOMPARE(*value, expected);
}

void JsonValuesTest::parsesDecimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << "12" << true << 12.0;
    QTest::newRow("fraction") << "12.50" << true << 12.5;
    QTest::newRow("blanks") << " 2.5 " << true << 2.5;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("signed exponent") << "-2.5E-1" << true << -0.25;
    QTest::newRow("plus") << "+3" << true << 3.0;
    // Infinity counts as a parsed number, and 1e400 turns into it as well, so a caller that needs
    // a finite value has to test for that itself.
    QTest::newRow("infinity") << "Infinity" << true << std::numeric_limits<double>::infinity();
    QTest::newRow("overflow is infinity")
        << "1e400" << true << std::numeric_limits<double>::infinity();
    QTest::newRow("underflow is zero") << "1e-400" << true << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("point only") << "." << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("currency") << "₹12" << false << 0.0;
    QTest::newRow("unit") << "2.5 km" << false << 0.0;
    QTest::newRow("thousands") << "1,200" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("abc") << "abc" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
}

void JsonValuesTest::parsesDecimals()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(double, expected);
    const auto value = parseDecimal(text);
    QCOMPARE(value.has_value(), parses);
    if (parses)
        QCOMPARE(*value, expected);
}

void JsonValuesTest::castsRaiseTypeErrors_data()
{
    QTest::addColumn<QString>("cast");
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("text takes text") << "text" << Json("12") << true;
    QTest::newRow("text refuses number") << "text" << Json(12) << false;
    QTest::newRow("integer takes 3") << "integer" << Json(3) << true;
    QTest::newRow("integer refuses 3.0") << "integer" << Json(3.0) << false;
    QTest::newRow("integer refuses numeric text") << "integer" << Json("3") << false;
    QTest::newRow("integer refuses huge unsigned")
        << "integer" << Json::parse("18446744073709551615") << false;
    QTest::newRow("number takes integer") << "number" << Json(5) << true;
    QTest::newRow("number takes decimal") << "number" << Json(5.5) << true;
    QTest::newRow("number refuses text") << "number" << Json("5") << false;
    QTest::newRow("number refuses bool") << "number" << Json(true) << false;
    QTest::newRow("decimal takes 2.0") << "decimal" << Json(2.0) << true;
    QTest::newRow("decimal refuses 2") << "decimal" << Json(2) << false;
    QTest::newRow("bool takes true") << "bool" << Json(true) << true;
    QTest::newRow("bool refuses 1") << "bool" << Json(1) << false;
    QTest::newRow("bool refuses text") << "bool" << Json("true") << false;
    QTest::newRow("map takes map") << "map" << Json::object() << true;
    QTest::newRow("map refuses list") << "map" << Json::array() << false;
    QTest::newRow("list takes list") << "list" << Json::array() << true;
    QTest::newRow("list refuses map") << "list" << Json::object() << false;
}

void JsonValuesTest::castsRaiseTypeErrors()
{
    QFETCH(QString, cast);
    QFETCH(Json, value);
    QFETCH(bool, accepted);
    // The casts' results are dropped, since only raising or not raising counts. A name not listed
    // falls to asList, so a misspelt row would quietly test the list cast.
    const auto run = [&] {
        if (cast == "text")
            asText(value, "f");
        else if (cast == "integer")
            asInteger(value, "f");
        else if (cast == "number")
            asNumber(value, "f");
        else if (cast == "decimal")
            asDecimal(value, "f");
        else if (cast == "bool")
            asBool(value, "f");
        else if (cast == "map")
            asMap(value, "f");
        else
            asList(value, "f");
    };
    if (accepted) {
        run();
    } else {
        try {
            run();
            // QFAIL records the failure and returns from the slot; it throws nothing that the
            // catch below could take for a type error.
            QFAIL("no type error");
        } catch (const JsonTypeError &error) {
            QCOMPARE(error.field(), QStringLiteral("f"));
            QVERIFY2(QString::fromUtf8(error.what()).contains(error.got()), error.what());
        }
    }
}

void JsonValuesTest::absentAndNullTakeDefaults()
{
    const Json map = Json::parse(R"({"n": null, "i": 4, "d": 1.5, "t": "x", "b": true})");
    QCOMPARE(textOr(map, "missing", "dflt"), QStringLiteral("dflt"));
    QCOMPARE(textOr(map, "n", "dflt"), QStringLiteral("dflt"));
    QCOMPARE(integerOr(map, "n", 9), qint64(9));
    QCOMPARE(integerOr(map, "i", 9), qint64(4));
    QCOMPARE(numberOr(map, "i", 0), 4.0);
    QCOMPARE(numberOr(map, "d", 0), 1.5);
    QCOMPARE(boolOr(map, "missing", true), true);
    QVERIFY(mapOr(map, "missing") == Json::object());
    QVERIFY(listOr(map, "n") == Json::array());
    QVERIFY(!optionalText(map, "n"));
    QVERIFY(!optionalInteger(map, "missing"));
    QCOMPARE(*optionalText(map, "t"), QStringLiteral("x"));
    // A default stands in for absent and null only. The member i holds 4, so textOr raises rather
    // than turning it into text or falling back.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, textOr(map, "i"));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, boolOr(map, "t", false));
}

void JsonValuesTest::requiredMembersRaiseWhenAbsentOrNull()
{
    const Json map = Json::parse(R"({"n": null, "i": 4})");
    QCOMPARE(requiredInteger(map, "i"), qint64(4));
    try {
        requiredInteger(map, "missing");
        QFAIL("absent accepted");
    } catch (const JsonTypeError &error) {
        QCOMPARE(error.got(), QStringLiteral("absent"));
    }
    try {
        requiredText(map, "n");
        QFAIL("null accepted");
    } catch (const JsonTypeError &error) {
        QCOMPARE(error.got(), QStringLiteral("null"));
        QCOMPARE(error.expected(), QStringLiteral("text"));
    }
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, requireMap(Json::array(), "record"));
}

void JsonValuesTest::firstOfTwoKeysWinsWhenItHoldsAValue()
{
    // Both keys hold a value, so the first wins: 7, not 9. The result is used within the same
    // expression, because the parsed map is a temporary that ends with it, and a result pointing
    // into the map would dangle.
    QCOMPARE(firstValueOf(Json::parse(R"({"a": 7, "b": 9})"), "a", "b")->get<int>(), 7);
    QCOMPARE(firstValueOf(Json::parse(R"({"a": null, "b": 9})"), "a", "b")->get<int>(), 9);
    QCOMPARE(firstValueOf(Json::parse(R"({"b": 9})"), "a", "b")->get<int>(), 9);
    QVERIFY(!firstValueOf(Json::parse(R"({"a": null})"), "a", "b"));
    QVERIFY(!firstValueOf(Json::array(), "a", "b"));
}

void JsonValuesTest::listsOfMapsAndTextsCheckEveryElement()
{
    // mixed and badTexts start with a good element and go wrong at the second, so a reader that
    // checked just the first would let them through.
    const Json map = Json::parse(R"({"maps": [{}, {"a": 1}], "mixed": [{}, 2],
                                     "texts": ["a", "b"], "badTexts": ["a", 1]})");
    QCOMPARE(listOfMapsOr(map, "maps").size(), size_t(2));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, listOfMapsOr(map, "mixed"));
    QCOMPARE(textListOr(map, "texts"), QStringList({"a", "b"}));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, textListOr(map, "badTexts"));
    QVERIFY(!optionalListOfMaps(map, "missing"));
}

// mapIfMap and listIfList answer a member of the wrong kind with nothing, just as for a null,
// where textOr raises.
void JsonValuesTest::lenientReadersNeverRaise()
{
    const Json map = Json::parse(R"({"m": {"x": 1}, "l": [1], "n": null, "i": 12, "d": 2.0})");
    QVERIFY(mapIfMap(map, "m"));
    QVERIFY(!mapIfMap(map, "l"));
    QVERIFY(!mapIfMap(map, "n"));
    QVERIFY(listIfList(map, "l"));
    QVERIFY(!listIfList(map, "m"));
    QCOMPARE(*textFormOf(map, "i"), QStringLiteral("12"));
    QCOMPARE(*textFormOf(map, "d"), QStringLiteral("2.0"));
    // A null member gives nothing, though textForm itself writes null as a word.
    QVERIFY(!textFormOf(map, "n"));
    QCOMPARE(textFormOr(map, "missing", "z"), QStringLiteral("z"));
}

void JsonValuesTest::typeErrorNamesTheNestedField()
{
    try {
        try {
            requiredInteger(Json::parse(R"({"id": "3"})"), "id");
        } catch (const JsonTypeError &error) {
            // under puts the outer name before the field, turning id into device.id. The new error
            // leaves the inner handler and is caught by the outer try, not by this one again.
            throw error.under("device");
        }
        QFAIL("no error");
    } catch (const JsonTypeError &error) {
        QCOMPARE(error.field(), QStringLiteral("device.id"));
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("type error: \"device.id\" expected integer, got text"));
    }
}

// QDateTime stops at milliseconds, so the micro column carries the three digits after them, 0 to
// 999. With 120 ms and 45 the fraction becomes .120045.
void JsonValuesTest::writesIsoDateTimes_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<int>("micro");
    QTest::addColumn<QString>("expected");
    const QDate d(2026, 3, 7);
    QTest::newRow("milliseconds always")
        << QDateTime(d, QTime(14, 5, 9, 120), Qt::LocalTime) << 0 << "2026-03-07T14:05:09.120";
    QTest::newRow("zero milliseconds")
        << QDateTime(d, QTime(0, 0), Qt::LocalTime) << 0 << "2026-03-07T00:00:00.000";
    QTest::newRow("microseconds when not zero")
        << QDateTime(d, QTime(14, 5, 9, 120), Qt::LocalTime) << 45 << "2026-03-07T14:05:09.120045";
    QTest::newRow("utc gets Z") << QDateTime(d, QTime(8, 30), Qt::UTC) << 0
                                << "2026-03-07T08:30:00.000Z";
    // The offset is 5 * 3600 + 1800 = 19800 seconds, or +05:30, so 14:00 becomes 08:30 in UTC; the
    // offset itself is not kept.
    QTest::newRow("offset written as utc") << QDateTime(d, QTime(14, 0), Qt::OffsetFromUTC,
        5 * 3600 + 1800) << 0 << "2026-03-07T08:30:00.000Z";
    QTest::newRow("small year padded")
        << QDateTime(QDate(33, 1, 2), QTime(1, 2, 3), Qt::UTC) << 0 << "0033-01-02T01:02:03.000Z";
    // Years outside four digits take a sign and six digits, so the reader can tell where the year
    // ends; 12345 becomes +012345.
    QTest::newRow("year past 9999 signed, six digits") << QDateTime(QDate(12345, 12, 31),
        QTime(23, 59, 59, 999), Qt::UTC) << 999 << "+012345-12-31T23:59:59.999999Z";
    QTest::newRow("year before 0 signed, six digits") << QDateTime(
        QDate(-44, 3, 15), QTime(12, 0), Qt::UTC) << 1 << "-000044-03-15T12:00:00.000001Z";
}

void JsonValuesTest::writesIsoDateTimes()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(int, micro);
    QFETCH(QString, expected);
    QCOMPARE(isoText(dateTime, micro), expected);
    // What is written reads back as the same instant.
    const auto back = parseIsoDateTime(expected);
    QVERIFY(back);
    // The +05:30 row is written as UTC and so reads back as UTC; it can equal the original only
    // because the comparison goes by instant and not by zone.
    QCOMPARE(*back, DateTimeValue(dateTime, micro));
}

void JsonValuesTest::readsIsoDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<int>("micro");
    const QDate d(2024, 5, 1);
    QTest::newRow("date only is local midnight")
        << "2024-05-01" << QDateTime(d, QTime(0, 0), Qt::LocalTime) << 0;
    QTest::newRow("compact date") << "20240501" << QDateTime(d, QTime(0, 0), Qt::LocalTime) << 0;
    QTest::newRow("local time") << "2024-05-01T10:20:30"
                                << QDateTime(d, QTime(10, 20, 30), Qt::LocalTime) << 0;
    QTest::newRow("blank separator")
        << "2024-05-01 10:20" << QDateTime(d, QTime(10, 20), Qt::LocalTime) << 0;
    QTest::newRow("utc") << "2024-05-01T10:00:00Z" << QDateTime(d, QTime(10, 0), Qt::UTC) << 0;
    QTest::newRow("micros") << "2024-05-01T10:00:00.123456Z"
                            << QDateTime(d, QTime(10, 0, 0, 123), Qt::UTC) << 456;
    // The seventh digit is dropped, not rounded: .1234569 gives 456, not 457.
    QTest::newRow("seven fraction digits cut")
        << "2024-05-01T10:00:00.1234569Z" << QDateTime(d, QTime(10, 0, 0, 123), Qt::UTC) << 456;
    QTest::newRow("one fraction digit")
        << "2024-05-01T10:00:00.5" << QDateTime(d, QTime(10, 0, 0, 500), Qt::LocalTime) << 0;
    // An offset is subtracted to reach UTC: 10:00 less 05:30 is 04:30. A negative one adds, so
    // 10:00-0200 is 12:00.
    QTest::newRow("offset") << "2024-05-01T10:00:00+05:30" << QDateTime(d, QTime(4, 30), Qt::UTC)
                            << 0;
    QTest::newRow("negative offset compact")
        << "2024-05-01T10:00:00-0200" << QDateTime(d, QTime(12, 0), Qt::UTC) << 0;
    QTest::newRow("offset hours only")
        << "2024-05-01T01:00:00+02" << QDateTime(QDate(2024, 4, 30), QTime(23, 0), Qt::UTC) << 0;
}

void JsonValuesTest::readsIsoDateTimes()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QFETCH(int, micro);
    const auto value = parseIsoDateTime(text);
    QVERIFY2(value, qPrintable(text));
    QCOMPARE(value->dateTime, expected);
    // QDateTime compares by instant, so on a machine whose zone is UTC a local and a UTC result
    // would look equal; the spec is checked apart.
    QCOMPARE(value->dateTime.timeSpec(), expected.timeSpec());
    QCOMPARE(value->microsecond, micro);
}

// Fields have fixed widths, a date must exist in the calendar, and the whole text must be used up:
// a valid start followed by UTC is still refused.
void JsonValuesTest::rejectsBadIsoDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday";
    QTest::newRow("short month") << "2024-5-1";
    QTest::newRow("month 13") << "2024-13-01";
    QTest::newRow("february 30") << "2024-02-30";
    QTest::newRow("hour 25") << "2024-05-01T25:00:00";
    QTest::newRow("trailing text") << "2024-05-01T10:00:00 UTC";
    QTest::newRow("slashes") << "01/05/2024";
}

void JsonValuesTest::rejectsBadIsoDateTimes()
{
    QFETCH(QString, text);
    QVERIFY(!parseIsoDateTime(text));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, parseIsoDateTimeOrThrow(text, "updated_at"));
}

void JsonValuesTest::localTimesReadTheSystemZoneOnce()
{
    // Read before parsing, since the parse may set TZ. qgetenv gives an empty array both for an
    // unset and for an empty variable, so being set is asked separately. If an earlier case has
    // already parsed a date, TZ may be set on entry, and the check is then that it stays put.
    const bool setOutside = qEnvironmentVariableIsSet("TZ");
    const QByteArray outside = qgetenv("TZ");
    const auto value = parseIsoDateTime(u"2024-07-01T10:20:30");
    QVERIFY(value);
    // The C library is pointed at the zone file, which it then reads once rather than at every
    // conversion; a zone set from outside stays as it is.
    QCOMPARE(qgetenv("TZ"), setOutside ? outside : QByteArray(":/etc/localtime"));
    // The wall-clock time still reads as the system's zone has it.
    const QDateTime inZone(QDate(2024, 7, 1), QTime(10, 20, 30), QTimeZone::systemTimeZone());
    // Instants are compared because inZone has a time-zone spec while the parsed value has to stay
    // Qt::LocalTime.
    QCOMPARE(value->dateTime.toMSecsSinceEpoch(), inZone.toMSecsSinceEpoch());
    QCOMPARE(value->dateTime.timeSpec(), Qt::LocalTime);
}

void JsonValuesTest::ordersTextsByUtf16CodeUnits_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("upper before lower") << "Apple"
                                        << "apple" << -1;
    QTest::newRow("upper Z before lower a") << "Zebra"
                                            << "apple" << -1;
    QTest::newRow("prefix first") << "Tea"
                                  << "Tea cake" << -1;
    QTest::newRow("equal") << "Chai"
                           << "Chai" << 0;
    QTest::newRow("empty first") << ""
                                 << "a" << -1;
    // U+1F600 is D83D DE00 in UTF-16: it sorts before U+FF21, though its code point is higher.
    QTest::newRow("surrogate before high BMP")
        << QString::fromUcs4(U"\U0001F600") << QString(QChar(0xFF21)) << -1;
    // é is U+00E9 and z is U+007A, so the accented letter comes last, where a language-aware order
    // would put it near e.
    QTest::newRow("accented after plain") << "é"
                                          << "z" << 1;
}

void JsonValuesTest::ordersTextsByUtf16CodeUnits()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = compareCodeUnits(a, b);
    QCOMPARE((result > 0) - (result < 0), sign);
    QCOMPARE(codeUnitLess(a, b), sign < 0);
    // The arguments are swapped, so this tests the other direction; for equal texts both calls
    // give false, as a strict order for sorted containers requires.
    QCOMPARE(CodeUnitLess()(b, a), sign > 0);
}

void JsonValuesTest::jsonTextKeepsKindsAndKeyOrder()
{
    // The keys are not in alphabetical order, so a map that sorted them would fail the dump
    // comparison below, as would one that wrote 250.0 as 250.
    const Json value = parse(QStringLiteral(R"({"z": 250.0, "a": 3, "m": "₹", "n": null})"));
    QVERIFY(value["z"].is_number_float());
    QVERIFY(value["a"].is_number_integer());
    QCOMPARE(dump(value), QStringLiteral(R"({"z":250.0,"a":3,"m":"₹","n":null})"));
    QCOMPARE(textOf(value["m"]), QStringLiteral("₹"));
    QVERIFY(toJson(QStringLiteral("é")).get<std::string>() == std::string("\xc3\xa9"));
    QVERIFY(toJson(std::optional<QString>()) == Json(nullptr));
    QVERIFY(toJson(QStringList {"a"}) == Json::parse(R"(["a"])"));
}

void JsonValuesTest::malformedJsonTextGivesFormatErrorWithoutEchoingInput()
{
    const QString secret = QStringLiteral(R"({"api_key": "s3cr3t-value")");
    try {
        parse(secret);
        QFAIL("parsed");
    } catch (const JsonFormatError &error) {
        // The JSON library's own parse errors quote the last token read, so passing such a message
        // on would put input into logs.
        QVERIFY(!QString::fromUtf8(error.what()).contains("s3cr3t"));
    }
    QVERIFY(!tryParse(QStringLiteral("{")));
    QVERIFY(!tryParse(QByteArray("")));
    QVERIFY(tryParse(QByteArray("[]")));
}

namespace {

// Writes a value through the writer's calls, node by node, as code that builds no tree would.
// Below maxDepth, maps and lists are handed over whole instead.
void writeNodeByNode(JsonWriter &out, const Json &value, int maxDepth)
{
    // The count falls by one per level and stops the descent at 0. A start of -1 never meets 0, so
    // the whole tree is written node by node; 1 opens the root itself and hands over its elements
    // whole.
    if (maxDepth == 0) {
        out.value(value);
        return;
    }
    switch (value.type()) {
    case Json::value_t::object:
        out.beginObject();
        for (const auto &[key, element] : value.items()) {
            out.key(key);
            writeNodeByNode(out, element, maxDepth - 1);
        }
        out.endObject();
        break;
    case Json::value_t::array:
        out.beginArray();
        for (const Json &element : value)
            writeNodeByNode(out, element, maxDepth - 1);
        out.endArray();
        break;
    case Json::value_t::string:
        out.value(value.get_ref<const std::string &>());
        break;
    case Json::value_t::number_integer:
        out.value(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        // Kept apart from the signed case, since a value such as 18446744073709551615 would turn
        // into -1 as an int64.
        out.value(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out.value(value.get<double>());
        break;
    case Json::value_t::boolean:
        out.value(value.get<bool>());
        break;
    // Null ends up here, and so would the library's binary and discarded kinds, which no row uses.
    default:
        out.null();
        break;
    }
}

} // namespace

void JsonValuesTest::writerWritesWhatDumpWrites_data()
{
    QTest::addColumn<Json>("value");
    QTest::newRow("map in key order") << Json::parse(R"({"z": 250.0, "a": 3, "m": {}, "l": []})");
    // Holds both ends of the 64-bit range, then NaN and infinity, for which JSON has no number;
    // the two writers must agree on what goes there.
    QTest::newRow("numbers") << Json::array({std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(), -0.0, 0.1 + 0.2, 1e21, 1e-7, 120.0,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()});
    // The literal is split after \x7f because a hex escape takes as many hex digits as follow, and
    // b is one.
    QTest::newRow("plain texts, flags, null") << Json {{"name", "Menu item 7"}, {"on", true},
        {"off", false}, {"none", nullptr}, {"empty", ""},
        {"del",
            "a\x7f"
            "b"}};
    // The length 8 is given since a plain literal would end at the NUL: 3 letters, the NUL and 4
    // more make 8.
    QTest::newRow("texts to escape") << Json::array({"say \"hi\"", "back\\slash",
        "line\nbreak\ttab\r\b\f", std::string("nul\0byte", 8), "\x01\x1f"});
    QTest::newRow("UTF-8 as it is") << Json::array({"₹ 1,299.00", "Crème brûlée", "🍕"});
    // Each text breaks UTF-8 in its own way: a byte that starts nothing, a sequence cut short, an
    // encoded surrogate, an overlong form and a code point above U+10FFFF.
    QTest::newRow("invalid UTF-8 replaced")
        << Json::array({"\xff", "a\xe2\x82", "\xed\xa0\x80", "\xc0\xaf", "ok\xf4\x90\x80\x80"});
    QTest::newRow("keys to escape and replace")
        << Json {{"quote\"key", 1}, {"caf\xc3\xa9", 2}, {"bad\xff", 3}};
    QTest::newRow("nested lists and maps") << Json::parse(
        R"([{"combo_groups": [{"selections": [{"item_name": "Cola"}]}]}, [[]], [{}]])");
}

void JsonValuesTest::writerWritesWhatDumpWrites()
{
    QFETCH(Json, value);
    const QByteArray expected = dumpUtf8(value);
    for (int maxDepth : {-1, 1, 2}) {
        std::string text;
        JsonWriter out(text);
        writeNodeByNode(out, value, maxDepth);
        // The text is read while the writer is still alive and without a closing call, so the
        // writer must have put everything into it by then.
        QCOMPARE(QByteArray::fromStdString(text), expected);
    }
    // A text written by another writer goes in as it is.
    std::string inner;
    JsonWriter innerOut(inner);
    writeNodeByNode(innerOut, value, -1);
    std::string outer;
    JsonWriter out(outer);
    out.beginArray();
    // The raw text goes in unchanged but still counts as an element, since the next value must get
    // its comma in front.
    out.rawValue(inner);
    out.value("after");
    out.endArray();
    QCOMPARE(QByteArray::fromStdString(outer), "[" + expected + ",\"after\"]");
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included because the class
// with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(JsonValuesTest)
#include "tst_json_values.moc"
