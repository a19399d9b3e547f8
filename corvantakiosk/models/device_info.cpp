/*
 * Converts the device record between JSON and DeviceInfo. The branch id and both dates are
 * accepted under two spellings, tried in order by requiredOfTwo, and requiredDate also parses the
 * text found. toJson writes "branchId" but snake-case date keys, each of which fromJson accepts.
 */
#include "corvantakiosk/models/device_info.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

namespace {

// A member read from two keys: the first wins when it holds a value.
const Json &requiredOfTwo(
    const Json &map, std::string_view first, std::string_view second, const char *expected)
{
    if (const Json *value = firstValueOf(map, first, second))
        return *value;
    // Neither key held a value, so the error names the first key and the kind found there, or
    // "absent" when that key is missing too.
    const Json *found = find(map, first);
    throw JsonTypeError(QString::fromUtf8(first.data(), qsizetype(first.size())),
        QString::fromLatin1(expected), found ? kindName(*found) : QStringLiteral("absent"));
}

DateTimeValue requiredDate(const Json &map, std::string_view first, std::string_view second)
{
    const Json &value = requiredOfTwo(map, first, second, "text");
    // Errors name the first key even when the text came from the second.
    const QString field = QString::fromUtf8(first.data(), qsizetype(first.size()));
    return parseIsoDateTimeOrThrow(asText(value, first), field);
}

} // namespace

DeviceInfo DeviceInfo::fromJson(const Json &map)
{
    requireMap(map, "device");
    DeviceInfo device;
    device.type = requiredText(map, "type");
    device.branchId
        = asInteger(requiredOfTwo(map, "branch_id", "branchId", "integer"), "branch_id");
    device.updatedAt = requiredDate(map, "updated_at", "updatedAt");
    device.createdAt = requiredDate(map, "created_at", "createdAt");
    device.id = requiredInteger(map, "id");
    return device;
}

Json DeviceInfo::toJson() const
{
    Json map = Json::object();
    map["type"] = core::json::toJson(type);
    map["branchId"] = branchId;
    map["updated_at"] = core::json::toJson(isoText(updatedAt));
    map["created_at"] = core::json::toJson(isoText(createdAt));
    map["id"] = id;
    return map;
}
