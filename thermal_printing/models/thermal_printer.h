#pragma once

#include "thermal_printing/models/paper_size.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>

namespace thermal_printing {

enum class PrinterConnectionType { usb, bluetooth, network, windowsSystem };
enum class BluetoothMode { classic, ble };
enum class PrinterPurpose { receipt, kot, bar, bakery, label, custom };

// JSON text forms ("usb", "windowsSystem", "classic", "kot", ...).
QString connectionTypeText(PrinterConnectionType type);
QString bluetoothModeText(BluetoothMode mode);
QString printerPurposeText(PrinterPurpose purpose);
// Printed form used in messages: "PrinterConnectionType.network".
QString printedConnectionType(PrinterConnectionType type);

// A printer record that cannot be read: a missing or wrongly typed key, or an unknown
// connection type.
class PrinterRecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A configured printer. An immutable value: equality and hash use `id` alone.
struct ThermalPrinter
{
    QString id;
    QString deviceName;
    std::optional<QString> advName;
    std::optional<QString> address;
    PrinterConnectionType connectionType = PrinterConnectionType::network;
    std::optional<QString> vendorId;
    std::optional<QString> productId;
    std::optional<QString> port;
    std::optional<BluetoothMode> bluetoothMode;
    PaperSize paperSize = PaperSize::mm80;
    bool forKitchen = false;
    int copies = 1;
    std::optional<nlohmann::ordered_json> templateJson; // stored and returned unchanged
    PrinterPurpose purpose = PrinterPurpose::receipt;
    bool isDefault = false;
    std::optional<QString> kitchenName;
    int priority = 0;
    std::optional<QString> driverName;
    std::optional<bool> isWindowsSystemPrinter;
    std::optional<int> charsPerLine;
    bool isConnected = false;

    // Throws PrinterRecordError.
    static ThermalPrinter fromJson(const nlohmann::ordered_json &json);
    static ThermalPrinter fromJsonString(const QString &text);
    // All 21 keys in their fixed order; absent values as null.
    nlohmann::ordered_json toJson() const;

    struct Changes
    {
        std::optional<PaperSize> paperSize;
        std::optional<bool> isConnected;
        std::optional<PrinterPurpose> purpose;
        std::optional<QString> kitchenName;
        std::optional<int> charsPerLine;
        bool clearCharsPerLine = false;
    };
    // A copy with every field kept except those given.
    ThermalPrinter copyWith(const Changes &changes) const;

    // The identity rule of discovery: "__name" for USB, the address for Bluetooth and
    // network printers (name, "_" and the current milliseconds when there is none), the
    // name itself for Windows printers.
    static QString generateId(const QString &name, PrinterConnectionType type,
        const std::optional<QString> &address = std::nullopt);

    static PrinterConnectionType stringToConnectionType(const QString &text); // throws
    static std::optional<BluetoothMode> stringToBluetoothMode(const std::optional<QString> &text);
    static PrinterPurpose stringToPrinterPurpose(const std::optional<QString> &text);

    // "ThermalPrinter(id: ..., name: ..., type: PrinterConnectionType.x, connected: false)"
    QString toString() const;

    friend bool operator==(const ThermalPrinter &a, const ThermalPrinter &b)
    {
        return a.id == b.id;
    }
};

std::size_t qHash(const ThermalPrinter &printer, std::size_t seed = 0) noexcept;

} // namespace thermal_printing

template<>
struct std::hash<thermal_printing::ThermalPrinter>
{
    std::size_t operator()(const thermal_printing::ThermalPrinter &printer) const noexcept
    {
        return thermal_printing::qHash(printer);
    }
};
