// The layer's reading of JSON text (simdjson underneath) against the JSON library's own reader:
// for every text both must give the same value (kinds, key order and the bits of every decimal
// included) or both refuse it, with the same error, except where the layer is deliberately
// stricter (nesting beyond its limit, bytes after a NUL that ends the library's reading).

#include "core_package/json/json_errors.h"
#include "core_package/json/json_value.h"
#include "kioskjson/json_text.h"
#include "kioskjson/simd_parse.h"

#include <QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using core::json::Json;
using core::json::JsonFormatError;

namespace {

// Runs each JSON text through two readers, generalAnswer for the library and readJsonText, parse,
// tryParse and appendJsonTextAsCbor for the layer, and turns the first disagreement into a
// message. The table test turns an Outcome into two expectations: the library gives a value unless
// the row is Refused, and the layer gives one only when it is Accepted. Rows that carry the
// layer's own error stop after the refusal checks, while the other rows and the random texts go
// through differences(). There is no outcome for a text that only the layer accepts, because that
// is a failure wherever it appears.
enum class Outcome {
    Accepted, // both readers give the value
    RefusedHere, // the library's reader gives a value; the layer refuses the text
    Refused, // neither reader gives a value
};

// Same kinds, same key order, same decimal bits (0.0 and -0.0 differ), all the way down.
bool identical(const Json &a, const Json &b)
{
    // The kinds must be compared first, because the library's == treats numbers of different kinds
    // as equal, so 1 and 1.0 would pass.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        // Equal sizes let the loop below test only the left iterator for its end while it moves
        // both.
        if (a.size() != b.size())
            return false;
        auto left = a.items().begin();
        auto right = b.items().begin();
        // Both maps are walked in step, so the same keys in another order count as a difference.
        for (; left != a.items().end(); ++left, ++right)
            if (left.key() != right.key() || !identical(left.value(), right.value()))
                return false;
        return true;
    }
    case Json::value_t::array:
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!identical(a[i], b[i]))
                return false;
        return true;
    case Json::value_t::number_float:
        // Comparing with == would let 0.0 match -0.0, so the 64 bits are compared instead.
        return std::bit_cast<std::uint64_t>(a.get<double>())
            == std::bit_cast<std::uint64_t>(b.get<double>());
    default:
        // Covers null, booleans, texts and both integer kinds. The written form has to match as
        // well as the value.
        return a == b && a.dump() == b.dump();
    }
}

// The view borrows the bytes, so the QByteArray must outlive it. The size is passed explicitly,
// which keeps NUL bytes inside the text.
std::string_view viewOf(const QByteArray &text)
{
    return std::string_view(text.constData(), std::size_t(text.size()));
}

// The library's own reader's answer: the value, or the message parse gives for its fault.
struct GeneralAnswer
{
    // When this is set, message is empty. When it is not, message says why.
    std::optional<Json> value;
    QString message;
};

// The catch order matters: parse_error derives from Json::exception, so the general handler has to
// come second. It takes numbers too large for a double, such as 1e400, which the library reports
// as out of range rather than as a parse error. The fixed marker it returns is recognised by
// differences(), so both places must keep the same wording.
GeneralAnswer generalAnswer(const QByteArray &text)
{
    try {
        return {Json::parse(text.constBegin(), text.constEnd()), {}};
    } catch (const Json::parse_error &error) {
        // The byte is counted from 1 and names the last byte read: for "[1]x" it is 4.
        return {std::nullopt,
            QStringLiteral("format error: not valid JSON (byte %1)").arg(qulonglong(error.byte))};
    } catch (const Json::exception &) {
        return {std::nullopt, QStringLiteral("(out of range)")};
    }
}

// An empty result means parse took the text. Only JsonFormatError is caught, so an exception of
// another type escapes and fails the test.
QString parseMessage(const QByteArray &text)
{
    try {
        core::json::parse(text);
    } catch (const JsonFormatError &error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// Whether a map of the text holds a key twice (the library's SAX walk, which keeps both).
bool repeatsAKey(const QByteArray &text)
{
    // Each callback returns true to let the walk go on. Only maps are tracked, since lists have no
    // keys of their own.
    struct Keys : nlohmann::json_sax<Json>
    {
        // One list of keys for each map still open, the innermost last. This keeps levels apart:
        // {"a":{"a":1}} has no repeat, {"a":1,"a":2} has one.
        std::vector<std::vector<std::string>> open;
        bool repeated = false;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t &) override { return true; }
        bool string(string_t &) override { return true; }
        bool binary(binary_t &) override { return true; }
        bool start_object(std::size_t) override
        {
            open.emplace_back();
            return true;
        }
        bool key(string_t &key) override
        {
            // A key arrives only after start_object, so there is always an open map here.
            std::vector<std::string> &seen = open.back();
            repeated = repeated || std::find(seen.begin(), seen.end(), key) != seen.end();
            seen.push_back(key);
            return true;
        }
        bool end_object() override
        {
            open.pop_back();
            return true;
        }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(
            std::size_t, const std::string &, const nlohmann::detail::exception &) override
        {
            // Returning false ends the walk at the fault. Keys seen before it still count in the
            // result.
            return false;
        }
    } keys;
    // The walk's own success is not looked at, because cborDifference asks only about texts that
    // have already been read.
    Json::sax_parse(text.constBegin(), text.constEnd(), &keys);
    return keys.repeated;
}

// The text written straight into CBOR against the library's writing of the value read: the
// same bytes, or a refusal (out untouched) where the reading refuses or a key repeats.
QString cborDifference(const QByteArray &text, const std::optional<Json> &read)
{
    // Bytes placed in the buffer beforehand show two things: that a refusal leaves it as it was,
    // and that a success appends after them instead of overwriting.
    const std::string before = "kept";
    std::string out = before;
    bool empty = false;
    const bool written = core::json::appendJsonTextAsCbor(viewOf(text), out, &empty);
    if (!written) {
        if (out != before)
            return QStringLiteral("a refused text left bytes behind");
        // A refusal is acceptable for a text with a repeated key even though the reading accepts
        // it. For other texts that are read it is a fault.
        if (read && !repeatsAKey(text))
            return QStringLiteral("the CBOR writing refuses a text that is read");
        return {};
    }
    if (!read)
        return QStringLiteral("the CBOR writing takes a text that is refused");
    const std::vector<std::uint8_t> expected = Json::to_cbor(*read);
    if (out.substr(before.size()) != std::string(expected.begin(), expected.end()))
        return QStringLiteral("the CBOR differs from the library's for %1")
            .arg(QString::fromStdString(read->dump()));
    // Only null, {} and [] count as empty. An empty text "", 0 and false do not.
    if (empty != (read->is_null() || (read->is_structured() && read->empty())))
        return QStringLiteral("the CBOR writing misjudges emptiness");
    return {};
}

// Checks one text against every promise; returns the first broken one (empty when none).
// Texts the layer refuses on purpose (too deep, a NUL after the value) are for the tables.
QString differences(const QByteArray &text)
{
    const GeneralAnswer general = generalAnswer(text);
    const std::optional<Json> own = core::json::readJsonText(viewOf(text));
    // After this check and the next, both readers hold a value or neither does, so general.value
    // can be dereferenced below whenever own is set.
    if (!own && general.value)
        return QStringLiteral("the layer refuses what the library's reader accepts");
    if (own && !general.value)
        return QStringLiteral("the layer accepts what the library's reader refuses");
    if (own && !identical(*own, *general.value))
        return QStringLiteral("the readers differ: %1 / %2")
            .arg(
                QString::fromStdString(own->dump()), QString::fromStdString(general.value->dump()));

    if (const QString cbor = cborDifference(text, own); !cbor.isEmpty())
        return cbor;

    const std::optional<Json> tried = core::json::tryParse(text);
    if (tried.has_value() != own.has_value())
        return QStringLiteral("tryParse disagrees about validity");
    if (own) {
        const Json parsed = core::json::parse(text);
        if (!identical(parsed, *general.value) || !identical(*tried, *general.value))
            return QStringLiteral("parse differs from the library's reader");
    } else if (general.message != QLatin1String("(out of range)")) {
        // Messages are compared only when the library named a byte. For a number out of range it
        // names none, and numbersOutOfRangeAreFormatErrors checks the layer's message instead.
        const QString message = parseMessage(text);
        if (message != general.message)
            return QStringLiteral("error \"%1\", expected \"%2\"").arg(message, general.message);
    }
    return {};
}

// Repeats open, then writes inner once, then repeats close: nested(2, "[", "1", "]") gives
// "[[1]]". An empty close leaves the text unclosed.
QByteArray nested(int depth, const char *open, const char *inner, const char *close)
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// ---- Random documents ---------------------------------------------------------------------

void appendUtf8(std::string &out, char32_t codePoint)
{
    // Each range takes the shortest encoding that holds it. Surrogates are not filtered here, so
    // the caller must not pass them.
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        // For U+20AC the three bytes are 0xE0|0x2 = E2, 0x80|0x02 = 82 and 0x80|0x2C = AC.
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

// Every choice is drawn from one seeded generator, so adding, removing or reordering a draw
// changes all the documents that follow for the same seed.
class DocumentMaker
{
public:
    explicit DocumentMaker(std::uint32_t seed)
        : m_random(seed)
    { }

    Json value(int depth)
    {
        // At depth 0 only cases 0 to 6 can be drawn, all of them single values, which ends the
        // recursion. Above that, 7 makes a list and 8 falls to the default, a map.
        switch (pick(depth > 0 ? 9 : 7)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            // The shift of 0 to 63 bits spreads the sizes from full 64-bit numbers down to 0 or
            // -1. A positive number made here is of the signed kind but is read back as unsigned,
            // so a document can't be compared by kind with its own reading.
            return Json::number_integer_t(std::int64_t(m_random()) >> pick(64));
        case 3:
            return Json::number_unsigned_t(m_random() >> pick(64));
        case 4:
            return decimal();
        case 5:
        case 6:
            return text();
        case 7: {
            Json list = Json::array();
            for (int i = pick(6); i > 0; --i)
                list.push_back(value(depth - 1));
            return list;
        }
        default: {
            Json map = Json::object();
            // Two thirds of the positions draw from the 20 short names k0 to k19, so names can
            // collide. A collision overwrites the earlier value, so the map still holds each key
            // once.
            for (int i = pick(12); i > 0; --i)
                map[i % 3 == 0 ? text() : "k" + std::to_string(pick(20))] = value(depth - 1);
            return map;
        }
        }
    }

    std::mt19937_64 &random() { return m_random; }
    // Gives 0 to count - 1. The count must be above zero, since it is the divisor.
    int pick(int count) { return int(m_random() % std::uint64_t(count)); }

private:
    double decimal()
    {
        switch (pick(4)) {
        case 0:
            // Both zeros are made because identical() tells them apart by their bits.
            return pick(2) ? 0.0 : -0.0;
        case 1:
            // Gives -10000.00 to 10000.00 in steps of 0.01. The cast to a signed type comes before
            // the subtraction, which would otherwise wrap around for draws below 1000000.
            return double(std::int64_t(m_random() % 2000001) - 1000000) / 100.0;
        default: {
            const double mantissa = std::uniform_real_distribution<double>(-10, 10)(m_random);
            // The exponent runs from -30 to 30, and this branch takes two of the four draws.
            return mantissa * std::pow(10.0, pick(61) - 30);
        }
        }
    }

    std::string text()
    {
        std::string out;
        for (int i = pick(24); i > 0; --i) {
            // Draws 0 to 4 give the characters that need care in escaping or encoding; 5 to 7 fall
            // to plain ASCII from 0x20 to 0x7E.
            switch (pick(8)) {
            case 0:
                appendUtf8(out, char32_t(pick(0x20))); // control characters
                break;
            case 1:
                // The literal holds four characters (quote, backslash, slash and 0x7F), so pick(4)
                // never reaches its terminating NUL.
                out.push_back("\"\\/\x7f"[pick(4)]);
                break;
            case 2:
                appendUtf8(out, char32_t(0x80 + pick(0x780)));
                break;
            case 3: {
                char32_t bmp = char32_t(0x800 + pick(0x10000 - 0x800));
                // Surrogates have no valid UTF-8 form and the library's dump would throw on one,
                // so that range is replaced by an ordinary three-byte character.
                if (bmp >= 0xD800 && bmp <= 0xDFFF)
                    bmp = 0x20AC;
                appendUtf8(out, bmp);
                break;
            }
            case 4:
                // Covers U+10000 to U+10FFFF, the characters that take four bytes.
                appendUtf8(out, char32_t(0x10000 + pick(0x100000)));
                break;
            default:
                out.push_back(char(0x20 + pick(0x5F)));
            }
        }
        return out;
    }

    std::mt19937_64 m_random;
};

} // namespace

// Lets Qt Test store an Outcome in a data column and fetch it again. It has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

class JsonReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, which fills the rows
    // before the test runs once for each. Renaming one means renaming both.
    void agreesWithGeneralReader_data();
    void agreesWithGeneralReader();
    void numbersOutOfRangeAreFormatErrors_data();
    void numbersOutOfRangeAreFormatErrors();
    void laterDuplicateKeyWinsInFirstPlace();
    void keepsIntegerKinds();
    void randomDocumentsReadAlike();
    void shortTextsReadAlike();
    void hostileTextsAreFormatErrors_data();
    void hostileTextsAreFormatErrors();
    void simdTextsKeepTheLimits();
    void simdTextsOpenAtOnceOnOneThread();
    void simdTextReadsABufferWithRoomWhereItIs();
};

void JsonReaderTest::agreesWithGeneralReader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Outcome>("outcome");
    // The error when it is the layer's own (else parse raises what the library's reader says).
    QTest::addColumn<QString>("ownError");
    // A text given as a plain literal ends at its first NUL, so rows that contain one build the
    // QByteArray with an explicit length.
    const auto row = [](const char *name, QByteArray text, Outcome outcome, QString ownError = {}) {
        QTest::newRow(name) << text << outcome << ownError;
    };
    const auto atByte = [](int byte) {
        return QStringLiteral("format error: not valid JSON (byte %1)").arg(byte);
    };
    const auto accepted = Outcome::Accepted;
    const auto refused = Outcome::Refused;
    const auto refusedHere = Outcome::RefusedHere;

    // Structure and spaces.
    row("empty map", "{}", accepted);
    row("empty list", "[ ]", accepted);
    row("spaces everywhere", " \t\r\n{ \"a\" : [ 1 , { } , [ ] ] , \"b\" :null }\n", accepted);
    row("top-level text", "\"x\"", accepted);
    row("top-level literals", "[true,false,null]", accepted);
    row("byte order mark", "\xEF\xBB\xBF{\"a\":1}", accepted);
    row("menu-like", "{\"success\":true,\"data\":[{\"id\":\"7\",\"price\":250.0,\"tags\":[]}]}",
        accepted);

    // Texts.
    row("every simple escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", accepted);
    row("unicode escapes", "\"\\u0041\\u00e9\\u20AC\\uFFFF\"", accepted);
    row("escaped nul", "\"a\\u0000b\"", accepted);
    row("surrogate pair", "\"\\ud83d\\ude00 and \\uD83D\\uDE00\"", accepted);
    row("escape after a long plain run", "\"abcdefghijklmnopqrstuvwxyz\\n0123456789\"", accepted);
    row("raw multi-byte", "\"\xE2\x82\xB9 250 \xC3\xA9 \xF0\x9F\x98\x80 abcdefgh\"", accepted);
    // The first and last characters of each encoded length, and the two either side of the
    // surrogates: U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000 and U+10FFFF.
    row("utf-8 boundaries",
        "\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
        "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
        accepted);
    row("delete character", "\"\x7F\"", accepted);
    row("unterminated", "\"abc", refused);
    row("unterminated after escape", "\"abc\\", refused);
    row("unknown escape", "\"\\x\"", refused);
    row("short unicode escape", "\"\\u12\"", refused);
    row("bad hex digit", "\"\\u12G4\"", refused);
    row("lone high surrogate", "\"\\ud83d\"", refused);
    row("high surrogate then text", "\"\\ud83dxyzabc\"", refused);
    row("high surrogate then non-low", "\"\\ud83d\\u0041\"", refused);
    row("two high surrogates", "\"\\ud83d\\ud83d\"", refused);
    row("lone low surrogate", "\"\\ude00\"", refused);
    // The literal is split because b is a hex digit and would otherwise be taken into the \x01
    // escape.
    row("control character",
        "\"a\x01"
        "b\"",
        refused);
    row("raw tab", "\"a\tb\"", refused);
    row("raw newline in a long text", "\"abcdefghij\nklmnop\"", refused);
    row("raw nul", QByteArray("\"a\0b\"", 5), refused);
    row("stray continuation byte", "\"\x80\"", refused);
    // C0 AF would spell "/" in two bytes where one is enough; such overlong forms are invalid
    // UTF-8.
    row("overlong two bytes", "\"\xC0\xAF\"", refused);
    row("overlong C1", "\"\xC1\xBF\"", refused);
    row("overlong three bytes", "\"\xE0\x80\xAF\"", refused);
    // These bytes would decode to U+D800, a surrogate, and those of the next row to U+110000, one
    // past the last character.
    row("encoded surrogate", "\"\xED\xA0\x80\"", refused);
    row("beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", refused);
    row("F5 lead", "\"\xF5\x80\x80\x80\"", refused);
    row("FF byte", "\"\xFF\"", refused);
    row("truncated sequence", "\"\xE2\x82\"", refused);
    row("truncated at the end", "\"\xE2\x82", refused);
    row("bad second continuation", "\"\xE2\x82\x41\"", refused);
    row("latin-1 text", "\"caf\xE9\"", refused);

    // Numbers.
    row("zero and negative zero", "[0,-0,0.0,-0.0,0e0,-0E-0]", accepted);
    // The last two sit at the bottom of the range: the smallest double is about 4.94e-324, and
    // 2.5e-324 is just over half of it, so it rounds up to it instead of to zero.
    row("exponents", "[1e5,1E+5,1e-5,-1.5e-3,2.5E10,1e308,4.9e-324,2.5e-324]", accepted);
    row("decimals", "[0.1,250.0,3.14159,1e-310,1.7976931348623157e308]", accepted);
    // In order: the largest unsigned value, the largest and smallest signed ones, and 2^63, which
    // fits only the unsigned kind.
    row("integer limits",
        "[18446744073709551615,9223372036854775807,-9223372036854775808,"
        "9223372036854775808]",
        accepted);
    // Integers that fit neither 64-bit kind are read as decimals, not refused.
    row("integers beyond 64 bits",
        "[18446744073709551616,-9223372036854775809,123456789012345678901234567890,"
        "-99999999999999999999999]",
        accepted);
    row("long mantissa", "0.12345678901234567890123456789", accepted);
    // The last two test rounding. The third number is exactly halfway between 1 and the next
    // double, and the fourth is barely above the midpoint between 9007199254740992 and
    // 9007199254740994, so a reader that drops the final digit rounds it the wrong way.
    row("long mantissas in a list",
        "[0.12345678901234567890123456789,-98765432109876543210.5,1."
        "00000000000000011102230246251565404236316680908203125,"
        "9007199254740993.0000000000000000001]",
        accepted);
    // A number too small for a double becomes zero and is accepted, while one too large, as in the
    // next row, is refused.
    row("too small without an exponent", "0." + QByteArray(400, '0') + "1", accepted);
    row("too large without an exponent", "1" + QByteArray(400, '0') + ".5", refused);
    row("too small for a double", "[1e-400,-1e-400]", accepted);
    row("too large for a double", "1e400", refused);
    row("too large negative", "[1,-1e400]", refused);
    row("just beyond the largest double", "1.7976931348623159e308", refused);
    row("leading zero", "01", refused);
    row("negative leading zero", "-01", refused);
    row("dot without digits", "1.", refused);
    row("leading dot", ".5", refused);
    row("exponent without digits", "1e", refused);
    row("exponent sign only", "1e+", refused);
    row("minus only", "-", refused);
    row("plus sign", "+1", refused);
    row("double minus", "--1", refused);
    row("hex", "0x10", refused);
    row("NaN", "NaN", refused);
    row("Infinity", "-Infinity", refused);

    // Maps.
    row("duplicate key", "{\"a\":1,\"b\":2,\"a\":3}", accepted);
    // k3 comes three times among many keys: the last value has to win and stay in the third place.
    row("duplicate key in a large map",
        "{\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,\"k9\":9,"
        "\"k10\":10,\"k3\":{\"x\":[1]},\"k11\":11,\"k3\":\"last\"}",
        accepted);
    row("many distinct keys",
        "{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,\"h\":8,\"i\":9,\"j\":10}",
        accepted);
    row("escaped keys", "{\"\\u0061\":1,\"a\":2,\"\\n\":3}", accepted);
    row("empty key", "{\"\":1}", accepted);
    row("trailing comma in map", "{\"a\":1,}", refused);
    row("missing colon", "{\"a\" 1}", refused);
    row("number key", "{1:2}", refused);
    row("missing value", "{\"a\":}", refused);
    row("single-quoted", "{'a':1}", refused);
    row("unclosed map", "{\"a\":1", refused);

    // Lists and the document.
    row("trailing comma in list", "[1,]", refused);
    row("missing comma", "[1 2]", refused);
    row("leading comma", "[,1]", refused);
    row("unclosed list", "[1,2", refused);
    row("extra close", "[1]]", refused);
    row("empty input", "", refused);
    row("only spaces", " \n\t ", refused);
    row("only a byte order mark", "\xEF\xBB\xBF", refused);
    row("broken byte order mark", "\xEF\xBB{}", refused);
    row("trailing garbage", "[1]x", refused);
    row("two documents", "{} {}", refused);
    row("truncated literal", "tru", refused);
    row("literal with tail", "nulls", refused);
    row("literal with a tail in a list", "[falsee]", refused);
    row("number with a tail", "12x", refused);
    row("two numbers", "0 1", refused);
    row("text with a tail", "\"x\"y", refused);
    row("capital literal", "True", refused);
    row("comment", "/* note */ 1", refused);
    row("line comment", "// note\n1", refused);
    row("stray byte outside text", "[1,\x80]", refused);
    // The library takes the NUL as the end of its input and returns [1]. The layer refuses it and
    // names byte 4, the NUL after the three bytes of the value.
    row("nul after the value", QByteArray("[1]\0x", 5), refusedHere, atByte(4));
    row("nul after a text", QByteArray("\"x\"\0", 4), refusedHere, atByte(4));
    // Here the value is still open at the NUL, so both readers refuse, and the row needs no error
    // of its own.
    row("nul inside a list", QByteArray("[1,\0]", 5), refused);

    // Nesting.
    const int deepest = int(core::json::jsonMaxDepth);
    row("deepest lists read alike", nested(deepest, "[", "1", "]"), accepted);
    row("deepest maps read alike", nested(deepest, "{\"a\":", "1", "}"), accepted);
    // The error names the first bracket beyond the limit. Each level is one byte, so that bracket
    // is byte deepest + 1.
    row("one list too deep", nested(deepest + 1, "[", "", "]"), refusedHere, atByte(deepest + 1));
    // Each level is the five bytes {"a": so the brace that opens level n is byte 5 * (n - 1) + 1,
    // which for n = deepest + 1 gives 5 * deepest + 1.
    row("much deeper maps", nested(2000, "{\"a\":", "[]", "}"), refusedHere,
        atByte(5 * deepest + 1));
    // Both readers refuse this and the next row, but at different places: the layer stops at the
    // depth limit, before it meets the missing or broken end.
    row("deep and unclosed", nested(3000, "[", "", ""), refused, atByte(deepest + 1));
    row("deep and broken", nested(600, "[", "1,", "]"), refused, atByte(deepest + 1));
    // Positions count the three bytes of the byte order mark: 3 + deepest + 1.
    row("too deep after a byte order mark", "\xEF\xBB\xBF" + nested(deepest + 1, "[", "", "]"),
        refusedHere, atByte(deepest + 4));
    // Brackets inside a text add no depth. The prefix is 7 bytes and opens one list, so the last
    // of the deepest brackets after it is the one too many, at byte 7 + deepest.
    row("too deep inside a text", "[\"[[[\"," + nested(deepest, "[", "", "]") + "]", refusedHere,
        atByte(7 + deepest));
}

void JsonReaderTest::agreesWithGeneralReader()
{
    QFETCH(QByteArray, text);
    QFETCH(Outcome, outcome);
    QFETCH(QString, ownError);

    const GeneralAnswer general = generalAnswer(text);
    QCOMPARE(general.value.has_value(), outcome != Outcome::Refused);
    const std::optional<Json> own = core::json::readJsonText(viewOf(text));
    QCOMPARE(own.has_value(), outcome == Outcome::Accepted);
    if (outcome != Outcome::Accepted) {
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, core::json::parse(text));
        QVERIFY(!core::json::tryParse(text));
    }
    // These rows stop here because differences() expects both readers to agree on validity and on
    // the message, which they don't for the layer's own errors.
    if (!ownError.isEmpty()) {
        QCOMPARE(parseMessage(text), ownError);
        std::string cbor;
        QVERIFY(!core::json::appendJsonTextAsCbor(viewOf(text), cbor));
        return;
    }
    const QString broken = differences(text);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void JsonReaderTest::numbersOutOfRangeAreFormatErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("alone") << QByteArray("1e400") << "format error: not valid JSON (byte 5)";
    // The byte named is the last of the number: -1e400 takes bytes 5 to 10 of this text.
    QTest::newRow("in a list") << QByteArray("[1, -1e400]")
                               << "format error: not valid JSON (byte 10)";
}

void JsonReaderTest::numbersOutOfRangeAreFormatErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QCOMPARE(parseMessage(text), message);
    QVERIFY(!core::json::tryParse(text));
}

void JsonReaderTest::laterDuplicateKeyWinsInFirstPlace()
{
    const Json value
        = core::json::parse(QByteArray("{\"a\":1,\"b\":{\"c\":2},\"a\":{\"d\":3},\"b\":4}"));
    // The key keeps the place of its first appearance and takes the whole last value; the two
    // values of "a" are not merged.
    QCOMPARE(QString::fromStdString(value.dump()), QStringLiteral("{\"a\":{\"d\":3},\"b\":4}"));
}

void JsonReaderTest::keepsIntegerKinds()
{
    const Json value = core::json::parse(QByteArray("[5,-5,-0,5.0,18446744073709551616]"));
    QCOMPARE(value[0].type(), Json::value_t::number_unsigned);
    QCOMPARE(value[1].type(), Json::value_t::number_integer);
    // -0 is read as a signed integer, so its sign is lost and it is written back as 0. Only a
    // decimal such as -0.0 keeps it.
    QCOMPARE(value[2].type(), Json::value_t::number_integer);
    QCOMPARE(value[3].type(), Json::value_t::number_float);
    QCOMPARE(value[4].type(), Json::value_t::number_float);
    QCOMPARE(QString::fromStdString(value.dump()),
        QStringLiteral("[5,-5,0,5.0,1.8446744073709552e+19]"));
}

// Random documents in their compact, indented and ASCII-only forms, then each with one byte
// changed, dropped or added: both readers must agree on every one. FUZZ_SEED=<n> in the
// environment runs a longer search from another seed.
void JsonReaderTest::randomDocumentsReadAlike()
{
    // An unset variable reads as 0, so ordinary runs use the same seed each time.
    DocumentMaker maker(qEnvironmentVariableIntValue("FUZZ_SEED") + 20261214);
    const char changes[] = "{}[]:,\"\\0123456789.eE+-tfnu \x01\x80\xC3\xE2\xF0\xFF";
    for (int round = 0; round < (qEnvironmentVariableIsSet("FUZZ_SEED") ? 20000 : 400); ++round) {
        const Json document = maker.value(5);
        // Compact, indented by two spaces, compact with non-ASCII characters escaped, and indented
        // by tabs with the same escaping.
        const std::string forms[] = {document.dump(), document.dump(2),
            document.dump(-1, ' ', true), document.dump(1, '\t', true)};
        for (const std::string &form : forms) {
            const QByteArray text(form.data(), qsizetype(form.size()));
            const std::optional<Json> own = core::json::readJsonText(viewOf(text));
            // Compared by written form, because the maker's positive signed integers come back as
            // unsigned. The next line compares kinds and bits against the library's reading of the
            // same form.
            QVERIFY2(own && own->dump() == document.dump(), text.constData());
            QVERIFY(identical(*own, Json::parse(form)));

            QByteArray changed = text;
            // A written document has at least one byte, so pick never gets zero. Dropping the byte
            // of a one-digit document leaves an empty text, which is checked like the others.
            const qsizetype at = maker.pick(int(changed.size()));
            // The -1 leaves out the literal's terminating NUL: a NUL after the value is refused by
            // the layer alone, and differences() would report that as a fault.
            const char byte = changes[maker.pick(int(sizeof changes) - 1)];
            switch (maker.pick(3)) {
            case 0:
                changed[at] = byte;
                break;
            case 1:
                changed.remove(at, 1);
                break;
            default:
                changed.insert(at, byte);
            }
            const QString broken = differences(changed);
            QVERIFY2(broken.isEmpty(),
                qPrintable(broken + QStringLiteral(" for ") + QString::fromLatin1(changed)));
        }
    }
}

// Short texts from JSON's own bytes: where a value stands alone, simdjson leaves the checks of
// its end to the layer.
void JsonReaderTest::shortTextsReadAlike()
{
    DocumentMaker maker(qEnvironmentVariableIntValue("FUZZ_SEED") + 7);
    const char alphabet[] = "{}[]:,\"\\0123456789.eE+-truefalsn \t\n\x01\x80";
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        // One to seven bytes. As above, the terminating NUL is never drawn.
        for (int i = 1 + maker.pick(7); i > 0; --i)
            text += alphabet[maker.pick(int(sizeof alphabet) - 1)];
        const QString broken = differences(text);
        QVERIFY2(broken.isEmpty(),
            qPrintable(broken + QStringLiteral(" for ") + QString::fromLatin1(text)));
    }
}

// Texts that once crashed the kiosk or were taken for valid: each is a format error now, with
// the position of its fault and nothing of its text.
void JsonReaderTest::hostileTextsAreFormatErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const auto atByte = [](qsizetype byte) {
        return QStringLiteral("format error: not valid JSON (byte %1)").arg(byte);
    };
    const int limit = int(core::json::jsonMaxDepth);
    const QByteArray lists = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    QTest::newRow("lists nested 100,000 levels") << lists << atByte(limit + 1);
    QByteArray maps;
    for (int i = 0; i < 100'000; ++i)
        maps += "{\"a\":";
    maps += "1" + QByteArray(100'000, '}');
    QTest::newRow("maps nested 100,000 levels") << maps << atByte(5 * limit + 1);
    const QByteArray reply = R"({"success":true,"data":[{"id":"7","variations":)";
    // The reply opens three levels before the lists begin, so the level beyond the limit is their
    // bracket number limit - 2, counted from the end of the reply.
    QTest::newRow("a reply with a product nested 100,000 levels")
        << reply + lists + "}]}" << atByte(reply.size() + limit - 2);
    const QByteArray payment
        = R"({"event_type":"payment-confirmed","data":{"order_serial_no":"K-1"}})";
    // The explicit length of 8 keeps the NUL and the seven letters after it. The fault is the NUL
    // itself, one byte past the message.
    QTest::newRow("a payment message with garbage after a NUL")
        << payment + QByteArray("\0garbage", 8) << atByte(payment.size() + 1);
    QTest::newRow("a NUL and nothing more") << QByteArray("{}\0", 3) << atByte(3);
    // The value and the space take 8 bytes. The reader then follows "tr" as the start of true and
    // fails at the "a", byte 11.
    QTest::newRow("text after the value") << QByteArray("{\"a\":1} trailing") << atByte(11);
}

void JsonReaderTest::hostileTextsAreFormatErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QCOMPARE(parseMessage(text), error);
    QVERIFY(!core::json::tryParse(text));
    std::string cbor;
    QVERIFY(!core::json::appendJsonTextAsCbor(viewOf(text), cbor));
    QVERIFY(cbor.empty());
}

// A walk over simdjson's on-demand values with the shared set-up: the depth it may follow, a
// byte order mark left out, offsets in the caller's text.
void JsonReaderTest::simdTextsKeepTheLimits()
{
    namespace ondemand = simdjson::ondemand;
    const int limit = int(core::json::jsonMaxDepth);
    // The first depth must be walked to its innermost list, the second refused exactly one level
    // further in.
    for (const int depth : {limit, limit + 1}) {
        const QByteArray text = "\xEF\xBB\xBF" + nested(depth, "[", "", "]");
        core::json::SimdText simd(viewOf(text));
        // One opening and one closing byte for each level; the byte order mark is not part of
        // text().
        QCOMPARE(simd.text().size(), std::size_t(2 * depth));
        ondemand::document document;
        QCOMPARE(simd.iterate().get(document), simdjson::SUCCESS);
        ondemand::value value;
        QCOMPARE(document.get_value().get(value), simdjson::SUCCESS);
        // The outermost list is level 1. Each value is asked about its depth before it is opened
        // as a list, and a reader of stored texts has to keep that order.
        int reached = 1;
        bool refused = core::json::SimdText::tooDeep(value);
        while (!refused) {
            ondemand::array items;
            QCOMPARE(value.get_array().get(items), simdjson::SUCCESS);
            auto first = items.begin();
            // The innermost list is empty, which ends the walk when nothing was refused.
            if (first == items.end())
                break;
            QCOMPARE((*first).get(value), simdjson::SUCCESS);
            ++reached;
            refused = core::json::SimdText::tooDeep(value);
        }
        QCOMPARE(refused, depth > limit);
        QCOMPARE(reached, refused ? limit + 1 : limit);
        // Offsets count from 0, unlike the bytes in error messages: three bytes of mark, then
        // limit brackets before the one refused.
        if (refused) // the list too deep, counted in the caller's text
            QCOMPARE(simd.offsetOf(value.raw_json_token().data()), std::size_t(3 + limit));
    }
}

// A text read while another is open on the same thread (a stored value decoded in the middle
// of a walk) leaves the first walk undisturbed.
void JsonReaderTest::simdTextsOpenAtOnceOnOneThread()
{
    namespace ondemand = simdjson::ondemand;
    core::json::SimdText outer(std::string_view(R"({"a":"first","nested":"{\"b\":[1,2]}","c":3})"));
    ondemand::document document;
    QCOMPARE(outer.iterate().get(document), simdjson::SUCCESS);
    ondemand::object fields;
    QCOMPARE(document.get_object().get(fields), simdjson::SUCCESS);
    QStringList seen;
    for (auto result : fields) {
        ondemand::field field;
        QCOMPARE(std::move(result).get(field), simdjson::SUCCESS);
        std::string_view key = field.unescaped_key().value_unsafe();
        if (key == "nested") {
            // Copied into its own string, so the second reading doesn't depend on memory held by
            // the outer parser.
            const std::string inner(field.value().get_string().value_unsafe());
            // This opens a second reading while the outer walk stands between two fields. If they
            // shared a parser or buffer, the field "c" after it would come out wrong.
            const std::optional<Json> decoded = core::json::readJsonText(inner);
            QVERIFY(decoded);
            seen << QString::fromStdString(decoded->dump());
        } else {
            // The raw token keeps its quotes, which is why the expected list holds "first" with
            // them and 3 without.
            seen << QString::fromStdString(std::string(field.value().raw_json_token()));
        }
    }
    // Checked after the loop, because only a finished walk has reached the end of the document.
    QVERIFY(core::json::SimdText::atEnd(document));
    QCOMPARE(seen, QStringList({"\"first\"", "{\"b\":[1,2]}", "3"}));
}

// A buffer with room after its text is read where it is; one without (raw data, a tight
// allocation) is copied. Either way the same values come out, the byte order mark left out.
void JsonReaderTest::simdTextReadsABufferWithRoomWhereItIs()
{
    namespace ondemand = simdjson::ondemand;
    const QByteArray text = QByteArrayLiteral("\xEF\xBB\xBF{\"a\":[1,\"two\"]}");
    QByteArray roomy = text;
    // Reserving gives roomy its own allocation, so it no longer shares the bytes of text and has
    // at least 200 to spare.
    roomy.reserve(text.size() + 200);
    // Borrows the bytes of text without copying, so text has to outlive it.
    const QByteArray raw = QByteArray::fromRawData(text.constData(), text.size());
    // The bytes, how many are readable from the first, and whether they are read in place.
    const std::tuple<const QByteArray *, qsizetype, bool> cases[]
        = {{&roomy, roomy.capacity(), true}, {&raw, raw.size(), false},
            {&text, text.size() + 10, false}};
    for (const auto &[bytes, readable, expectInPlace] : cases) {
        core::json::SimdText simd(std::string_view(bytes->constData(), std::size_t(bytes->size())),
            std::size_t(readable));
        // In place means pointing into the caller's own buffer, just past the three bytes of the
        // mark.
        const bool inPlace = simd.text().data() == bytes->constData() + 3;
        QCOMPARE(inPlace, expectInPlace);
        ondemand::document document;
        QCOMPARE(simd.iterate().get(document), simdjson::SUCCESS);
        std::string_view written;
        QCOMPARE(document.raw_json().get(written), simdjson::SUCCESS);
        QCOMPARE(QByteArray(written.data(), qsizetype(written.size())),
            QByteArrayLiteral("{\"a\":[1,\"two\"]}"));
        // The offset is 3 whether or not the text was copied, since positions refer to the
        // caller's text and not to the buffer that is read.
        QCOMPARE(simd.offsetOf(written.data()), std::size_t(3));
    }
}

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_json_reader.moc"
