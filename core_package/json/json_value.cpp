#include "core_package/json/json_value.h"

#include "core_package/json/json_errors.h"
#include "core_package/json/json_reader.h"

#include <string_view>

namespace core::json {

QString kindName(const Json &value)
{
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
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string toUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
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
    return toQString(textValue.get_ref<const std::string &>());
}

Json parse(const QByteArray &utf8)
{
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    std::size_t stoppedAt = 0;
    if (std::optional<Json> value = readJsonText(text, &stoppedAt))
        return std::move(*value);
    // The layer's reader declined: the general reader gives the value (deep nesting) or the
    // fault. The byte position is enough to find the fault; the text itself may hold secrets.
    try {
        return readJsonTextGeneral(text);
    } catch (const Json::parse_error &error) {
        throw JsonFormatError(
            QStringLiteral("not valid JSON (byte %1)").arg(qulonglong(error.byte)), {});
    } catch (const Json::out_of_range &) {
        // A number beyond a double's range: as much a fault of the text as any other.
        throw JsonFormatError(
            QStringLiteral("not valid JSON (byte %1)").arg(qulonglong(stoppedAt)), {});
    }
}

Json parse(const QString &text)
{
    return parse(text.toUtf8());
}

std::optional<Json> tryParse(const QByteArray &utf8)
{
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    if (std::optional<Json> value = readJsonText(text))
        return value;
    Json value = Json::parse(text.data(), text.data() + text.size(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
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
