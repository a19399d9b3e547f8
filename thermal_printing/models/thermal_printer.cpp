/*
 * Converts configured printers to and from JSON records, maps their enumerations to text and
 * derives the ids that identify them. Reading goes from text to a JSON value and then key by key
 * through small typed readers, which raise PrinterRecordError on a wrong kind of value. Writing
 * uses text forms that the readers accept, so a stored record can be loaded again. Apart from the
 * clock, which is read for an id without an address, the functions depend only on their arguments
 * and the printer itself.
 */
#include "thermal_printing/models/thermal_printer.h"

#include "platform/clock/clock.h"

#include "core_package/json/json_errors.h"
#include "core_package/json/json_value.h"

#include <QDebug>
#include <QHashFunctions>

namespace thermal_printing {

namespace {

using Json = nlohmann::ordered_json;

// Never returns, so callers can go on to read the value right after their check. The text names
// the key, the expected kind and the kind found.
[[noreturn]] void wrongKind(const char *key, const char *expected, const Json &value)
{
    throw PrinterRecordError(std::string("printer record: \"") + key + "\" must be " + expected
        + ", got " + value.type_name());
}

// Treats a missing key and an explicit null alike, which is how the optional readers accept what
// `toJson` writes for absent values. The pointer leads into `json` and is valid only while that
// object lives unchanged.
const Json *valueAt(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Does not use `valueAt`, so that the two failures stay apart: a missing key is reported as
// missing, while a null is reported as the wrong kind. Empty text is accepted.
QString requiredText(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end())
        throw PrinterRecordError(std::string("printer record: \"") + key + "\" is missing");
    if (!it->is_string())
        wrongKind(key, "text", *it);
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalText(const Json &json, const char *key)
{
    const Json *value = valueAt(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "text", *value);
    return QString::fromStdString(value->get<std::string>());
}

// Only JSON true and false count: a 1 or the text "true" raises an error instead of being
// converted.
std::optional<bool> optionalFlag(const Json &json, const char *key)
{
    const Json *value = valueAt(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongKind(key, "a flag", *value);
    return value->get<bool>();
}

std::optional<int> optionalInteger(const Json &json, const char *key)
{
    const Json *value = valueAt(json, key);
    if (!value)
        return std::nullopt;
    // A number written with a fraction, such as 2.0, is held as floating point and is refused
    // here.
    if (!value->is_number_integer())
        wrongKind(key, "an integer", *value);
    // Read in 64 bits so that the range is checked before narrowing: 3000000000 raises an error
    // instead of turning into a negative int.
    const auto number = value->get<qint64>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw PrinterRecordError(std::string("printer record: \"") + key + "\" is out of range");
    return int(number);
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

QString connectionTypeText(PrinterConnectionType type)
{
    switch (type) {
    case PrinterConnectionType::usb:
        return QStringLiteral("usb");
    case PrinterConnectionType::bluetooth:
        return QStringLiteral("bluetooth");
    case PrinterConnectionType::network:
        return QStringLiteral("network");
    case PrinterConnectionType::windowsSystem:
        break;
    }
    return QStringLiteral("windowsSystem");
}

QString printedConnectionType(PrinterConnectionType type)
{
    return QStringLiteral("PrinterConnectionType.") + connectionTypeText(type);
}

QString bluetoothModeText(BluetoothMode mode)
{
    return mode == BluetoothMode::ble ? QStringLiteral("ble") : QStringLiteral("classic");
}

// Each purpose has one written form, so a record read with "kitchen" is written back as "kot".
QString printerPurposeText(PrinterPurpose purpose)
{
    switch (purpose) {
    case PrinterPurpose::receipt:
        break;
    case PrinterPurpose::kot:
        return QStringLiteral("kot");
    case PrinterPurpose::bar:
        return QStringLiteral("bar");
    case PrinterPurpose::bakery:
        return QStringLiteral("bakery");
    case PrinterPurpose::label:
        return QStringLiteral("label");
    case PrinterPurpose::custom:
        return QStringLiteral("custom");
    }
    return QStringLiteral("receipt");
}

// Letter case is ignored, which matters because the written form "windowsSystem" is compared in
// lower case. "windows" is accepted as a second spelling. Unknown text raises an error, as no
// connection type is assumed in its place.
PrinterConnectionType ThermalPrinter::stringToConnectionType(const QString &text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("usb"))
        return PrinterConnectionType::usb;
    if (lower == QLatin1String("bluetooth"))
        return PrinterConnectionType::bluetooth;
    if (lower == QLatin1String("network"))
        return PrinterConnectionType::network;
    if (lower == QLatin1String("windowssystem") || lower == QLatin1String("windows"))
        return PrinterConnectionType::windowsSystem;
    throw PrinterRecordError(("Unknown printer connection type: " + text).toStdString());
}

// Unknown text counts as no mode, so it does not stop a record from loading.
std::optional<BluetoothMode> ThermalPrinter::stringToBluetoothMode(
    const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString lower = text->toLower();
    if (lower == QLatin1String("classic"))
        return BluetoothMode::classic;
    if (lower == QLatin1String("ble"))
        return BluetoothMode::ble;
    return std::nullopt;
}

// Absent or unknown text gives `receipt`, so this never fails.
PrinterPurpose ThermalPrinter::stringToPrinterPurpose(const std::optional<QString> &text)
{
    if (!text)
        return PrinterPurpose::receipt;
    const QString lower = text->toLower();
    if (lower == QLatin1String("kot") || lower == QLatin1String("kitchen"))
        return PrinterPurpose::kot;
    if (lower == QLatin1String("bar"))
        return PrinterPurpose::bar;
    if (lower == QLatin1String("bakery"))
        return PrinterPurpose::bakery;
    if (lower == QLatin1String("label"))
        return PrinterPurpose::label;
    if (lower == QLatin1String("custom"))
        return PrinterPurpose::custom;
    return PrinterPurpose::receipt;
}

// Reads the whole record or throws; no partly filled printer reaches the caller. Keys it does not
// name are ignored, and absent optional keys take the defaults given here.
ThermalPrinter ThermalPrinter::fromJson(const Json &json)
{
    if (!json.is_object())
        throw PrinterRecordError(
            std::string("printer record must be a map, got ") + json.type_name());
    ThermalPrinter p;
    p.id = requiredText(json, "id");
    p.deviceName = requiredText(json, "deviceName");
    p.advName = optionalText(json, "advName");
    p.address = optionalText(json, "address");
    p.connectionType = stringToConnectionType(requiredText(json, "connectionType"));
    p.vendorId = optionalText(json, "vendorId");
    p.productId = optionalText(json, "productId");
    p.port = optionalText(json, "port");
    p.bluetoothMode = stringToBluetoothMode(optionalText(json, "bluetoothMode"));
    p.paperSize = paperSizeFromText(optionalText(json, "paperSize").value_or(QStringLiteral("80")));
    p.forKitchen = optionalFlag(json, "forKitchen").value_or(false);
    p.copies = optionalInteger(json, "copies").value_or(1);
    // Kept as it stands, whatever its JSON kind; only null counts as absent.
    if (const auto it = json.find("templateJson"); it != json.end() && !it->is_null())
        p.templateJson = *it;
    const std::optional<QString> purpose = optionalText(json, "purpose");
    // `forKitchen` decides only when the purpose is absent, and must have been read before this
    // line. With `forKitchen` true, no purpose gives `kot`, "bar" gives `bar`, and an unknown text
    // gives `receipt`.
    p.purpose = !purpose && p.forKitchen ? PrinterPurpose::kot : stringToPrinterPurpose(purpose);
    p.isDefault = optionalFlag(json, "isDefault").value_or(false);
    p.kitchenName = optionalText(json, "kitchenName");
    p.priority = optionalInteger(json, "priority").value_or(0);
    p.driverName = optionalText(json, "driverName");
    p.isWindowsSystemPrinter = optionalFlag(json, "isWindowsSystemPrinter");
    p.charsPerLine = optionalInteger(json, "charsPerLine");
    p.isConnected = optionalFlag(json, "isConnected").value_or(false);
    return p;
}

ThermalPrinter ThermalPrinter::fromJsonString(const QString &text)
{
    Json json;
    // A syntax error is turned into PrinterRecordError, so callers handle malformed text and bad
    // records as one kind. `fromJson` runs outside the try because its errors already have that
    // type.
    try {
        json = core::json::parse(text);
    } catch (const core::json::JsonFormatError &error) {
        throw PrinterRecordError(std::string("printer record is not JSON: ") + error.what());
    }
    return fromJson(json);
}

Json ThermalPrinter::toJson() const
{
    // An ordered object keeps its keys as inserted, so the order of the assignments below is the
    // order in the written record.
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["deviceName"] = deviceName.toStdString();
    json["advName"] = textOrNull(advName);
    json["address"] = textOrNull(address);
    json["connectionType"] = connectionTypeText(connectionType).toStdString();
    json["vendorId"] = textOrNull(vendorId);
    json["productId"] = textOrNull(productId);
    json["port"] = textOrNull(port);
    json["bluetoothMode"]
        = bluetoothMode ? Json(bluetoothModeText(*bluetoothMode).toStdString()) : Json(nullptr);
    json["paperSize"] = paperSizeText(paperSize).toStdString();
    json["forKitchen"] = forKitchen;
    json["copies"] = copies;
    json["templateJson"] = templateJson ? *templateJson : Json(nullptr);
    json["driverName"] = textOrNull(driverName);
    json["isWindowsSystemPrinter"]
        = isWindowsSystemPrinter ? Json(*isWindowsSystemPrinter) : Json(nullptr);
    json["isConnected"] = isConnected;
    json["purpose"] = printerPurposeText(purpose).toStdString();
    json["isDefault"] = isDefault;
    json["kitchenName"] = textOrNull(kitchenName);
    json["priority"] = priority;
    json["charsPerLine"] = charsPerLine ? Json(*charsPerLine) : Json(nullptr);
    return json;
}

// An empty optional in `changes` means "keep", not "clear". The id is never changed, so the copy
// compares equal to the original even when other fields differ.
ThermalPrinter ThermalPrinter::copyWith(const Changes &changes) const
{
    ThermalPrinter copy = *this;
    if (changes.paperSize)
        copy.paperSize = *changes.paperSize;
    if (changes.isConnected)
        copy.isConnected = *changes.isConnected;
    if (changes.purpose)
        copy.purpose = *changes.purpose;
    if (changes.kitchenName)
        copy.kitchenName = changes.kitchenName;
    // Clearing needs its own flag because an empty `charsPerLine` already means keep. The flag
    // wins when both are given.
    if (changes.clearCharsPerLine)
        copy.charsPerLine.reset();
    else if (changes.charsPerLine)
        copy.charsPerLine = changes.charsPerLine;
    return copy;
}

// USB and Windows printers ignore the address, so two of them with the same name and type get the
// same id.
QString ThermalPrinter::generateId(
    const QString &name, PrinterConnectionType type, const std::optional<QString> &address)
{
    switch (type) {
    case PrinterConnectionType::usb:
        return QStringLiteral("__") + name;
    case PrinterConnectionType::bluetooth:
    case PrinterConnectionType::network:
        // An empty address counts as none; otherwise such printers would all share an empty id.
        if (address && !address->isEmpty())
            return *address;
        qWarning().noquote() << "Printer" << name
                             << "has no address: printers of the same name cannot be told apart";
        // The id depends on the moment: "Bar" at 1000 ms gives "Bar_1000" and a millisecond later
        // "Bar_1001". A printer found again this way therefore does not compare equal to its
        // earlier record.
        return name + u'_' + QString::number(platform::Clock::current().now().toMSecsSinceEpoch());
    case PrinterConnectionType::windowsSystem:
        break;
    }
    return name;
}

QString ThermalPrinter::toString() const
{
    return QStringLiteral("ThermalPrinter(id: %1, name: %2, type: %3, connected: %4)")
        .arg(id, deviceName, printedConnectionType(connectionType),
            isConnected ? QStringLiteral("true") : QStringLiteral("false"));
}

// Must use the same field as `operator==`: were another field mixed in, equal printers could hash
// differently and lookups would miss them. The leading `::` selects Qt's overload for text.
std::size_t qHash(const ThermalPrinter &printer, std::size_t seed) noexcept
{
    return ::qHash(printer.id, seed);
}

} // namespace thermal_printing
