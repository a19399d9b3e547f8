/*
 * Moves values between the JSON library's Json and Qt's text and bytes, and names a value's kind
 * for error messages. Both parse and tryParse hand UTF-8 bytes to readJsonText; parse turns a
 * failure into JsonFormatError, tryParse into nullopt. The QString overloads convert to UTF-8
 * first, and dump goes through dumpUtf8, so text takes one path in each direction.
 */
#include "core_package/json/json_value.h"

#include "core_package/json/json_errors.h"

#include <string_view>

namespace core::json {

QString kindName(const Json &value)
{
    // Signed and unsigned integers share one name: 7 and -7 are both "integer", while 7.0 is
    // "decimal".
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("integer");
    case Json::value_t::number_float:
        return QStringLiteral("decimal");
    case Json::value_t::string:
        return QStringLiteral("text");
    case Json::value_t::object:
        return QStringLiteral("map");
    case Json::value_t::array:
        return QStringLiteral("list");
    case Json::value_t::binary:
        return QStringLiteral("binary");
    case Json::value_t::discarded:
        break;
    }
    return QStringLiteral("discarded");
}

bool isInteger(const Json &value)
{
    return value.is_number_integer();
}

bool isNumber(const Json &value)
{
    return value.is_number();
}

bool isText(const Json &value)
{
    return value.is_string();
}

bool isMap(const Json &value)
{
    return value.is_object();
}

bool isList(const Json &value)
{
    return value.is_array();
}

QString toQString(const std::string &utf8)
{
    // The explicit length keeps any NUL character inside the text.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string toUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

Json objectWithRoom(std::size_t keys)
{
    Json map = Json::object();
    map.get_ref<Json::object_t &>().reserve(keys);
    return map;
}

Json toJson(const QString &text)
{
    return Json(toUtf8(text));
}

Json toJson(const std::optional<QString> &text)
{
    return text ? toJson(*text) : Json(nullptr);
}

Json toJson(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toJson(text));
    return list;
}

QString textOf(const Json &textValue)
{
    // get_ref borrows the stored string rather than copying it, and raises a type error when the
    // value is not text.
    return toQString(textValue.get_ref<const std::string &>());
}

Json parse(const QByteArray &utf8)
{
    std::size_t faultByte = 0;
    std::optional<Json> value
        = readJsonText(std::string_view(utf8.constData(), std::size_t(utf8.size())), &faultByte);
    if (!value) {
        // The byte position is enough to find the fault; the text itself may hold secrets.
        throw JsonFormatError(
            QStringLiteral("not valid JSON (byte %1)").arg(qulonglong(faultByte)), {});
    }
    return std::move(*value);
}

// The position in a failure's message counts UTF-8 bytes, not QString characters: "é" counts as
// two.
Json parse(const QString &text)
{
    return parse(text.toUtf8());
}

// The JSON text null gives an optional holding null; nullopt means that readJsonText refused the
// text.
std::optional<Json> tryParse(const QByteArray &utf8)
{
    return readJsonText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

std::optional<Json> tryParse(const QString &text)
{
    return tryParse(text.toUtf8());
}

QByteArray dumpUtf8(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dump(const Json &value)
{
    return QString::fromUtf8(dumpUtf8(value));
}

} // namespace core::json
