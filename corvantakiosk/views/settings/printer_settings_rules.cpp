/*
 * Stateless functions that turn printer records, typed text and server replies into what the
 * settings page and drawer show or store. The purpose rules map one stored purpose to two tick
 * boxes and back, and give it a label, colour and icon. The kitchen parser tells a list to use
 * apart from a reply that must leave the previous list alone. The drawer's functions filter
 * discovered printers and build both kinds of network record from one shared base. Beyond constant
 * tables built on first use, nothing is kept between calls.
 */
#include "corvantakiosk/views/settings/printer_settings_rules.h"

#include "corvantakiosk/services/api_response.h"

#include "core_package/json/json_value.h"

#include <QRegularExpression>

#include <cmath>

namespace corvanta::printer_settings {

using core::json::Json;

bool isTicked(PurposeBox box, PrinterPurpose purpose)
{
    // `custom` stands for both boxes at once. `bar`, `bakery` and `label` fall through to the
    // comparison below and tick neither box.
    if (purpose == PrinterPurpose::custom)
        return true;
    return box == PurposeBox::receipt ? purpose == PrinterPurpose::receipt
                                      : purpose == PrinterPurpose::kot;
}

PrinterPurpose purposeAfterToggle(PurposeBox box, bool ticked, bool otherTicked)
{
    const PrinterPurpose own
        = box == PurposeBox::receipt ? PrinterPurpose::receipt : PrinterPurpose::kot;
    const PrinterPurpose other
        = box == PurposeBox::receipt ? PrinterPurpose::kot : PrinterPurpose::receipt;
    // Ticking kot while receipt is ticked gives `custom`; clearing receipt from there gives `kot`.
    // Clearing receipt when kot is already clear returns `receipt` again, so isTicked still
    // reports the box as ticked and a printer never ends up without a purpose.
    if (ticked)
        return otherTicked ? PrinterPurpose::custom : own;
    return otherTicked ? other : own;
}

bool showsKitchenChoice(PrinterPurpose purpose)
{
    return purpose == PrinterPurpose::kot;
}

PurposeLook purposeLook(PrinterPurpose purpose)
{
    // The colours are plain RGB values; QColor's QRgb constructor ignores the alpha byte, so they
    // come out opaque. A purpose without a case here gets empty texts and an invalid colour.
    switch (purpose) {
    case PrinterPurpose::receipt:
        return {QStringLiteral("Receipt"), QColor(0x1E88E5), QStringLiteral("receipt_long")};
    case PrinterPurpose::kot:
        return {QStringLiteral("KOT"), QColor(0xFB8C00), QStringLiteral("restaurant")};
    case PrinterPurpose::bar:
        return {QStringLiteral("Bar"), QColor(0x8E24AA), QStringLiteral("local_bar")};
    case PrinterPurpose::bakery:
        return {QStringLiteral("Bakery"), QColor(0xFFA000), QStringLiteral("bakery_dining")};
    case PrinterPurpose::label:
        return {QStringLiteral("Label"), QColor(0xFF6B35), QStringLiteral("label")};
    case PrinterPurpose::custom:
        return {QStringLiteral("Both"), QColor(0x43A047), QStringLiteral("print")};
    }
    return {};
}

namespace {

// Undoes the sRGB gamma for one channel in 0..1, as WCAG's relative luminance needs; the weights
// in luminance() apply to linear light only.
double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

// WCAG contrast ratio, from 1 for equal luminance to 21 for black on white. Taking the larger
// luminance as the numerator makes the order of the arguments irrelevant.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor purposeTextColor(PrinterPurpose purpose)
{
    const QColor full = purposeLook(purpose).color;
    // The badge's ground: the colour at 10 % over white.
    const QColor ground = QColor::fromRgbF(
        0.9f + 0.1f * full.redF(), 0.9f + 0.1f * full.greenF(), 0.9f + 0.1f * full.blueF());
    QColor text = full;
    // The ground stays fixed while only the text darkens, each step dividing its HSV value by 1.1.
    // The orange 0xFB8C00 starts at roughly 2.2:1 and so takes several steps. The bound lies just
    // above WCAG's 4.5:1 for normal text, and the lightness test ends the loop at black.
    while (contrast(text, ground) < 4.6 && text.lightness() > 0)
        text = text.darker(110);
    return text;
}

// ---- Kitchens --------------------------------------------------------------------------------

KitchenList kitchensFromReply(const ApiResponse &reply)
{
    // A reply flagged as successful but without data counts as a failure too, so the caller keeps
    // the kitchens it has.
    if (!reply.success || !reply.data || reply.data->is_null())
        return {std::nullopt, QStringLiteral("Failed to load kitchens: ") + reply.message};
    const Json &data = *reply.data;
    // Points into the reply's data, so nothing is copied while the shape is worked out. The
    // presence of a key decides, not its type: with "kitchens" null and "data" a list, "kitchens"
    // is still chosen and the reply is refused below.
    const Json *list = nullptr;
    if (data.is_array())
        list = &data;
    else if (data.is_object() && data.contains("kitchens"))
        list = &data["kitchens"];
    else if (data.is_object() && data.contains("data"))
        list = &data["data"];
    if (!list) {
        // An engaged but empty list, unlike the refusals around it: this result replaces the
        // previous kitchens with nothing.
        return {QList<Json> {}, QStringLiteral("Unexpected kitchens response format")};
    }
    if (!list->is_array()) {
        return {std::nullopt, QStringLiteral("Error loading kitchens: the list is not a list")};
    }
    QList<Json> kitchens;
    for (const Json &element : *list) {
        // One bad element refuses the whole reply, including the kitchens already gathered, so a
        // partial list never reaches the caller.
        if (!element.is_object()) {
            return {std::nullopt,
                QStringLiteral("Error loading kitchens: a kitchen that is not a map")};
        }
        kitchens.append(element);
    }
    return {kitchens, {}};
}

QString kitchenName(const Json &kitchen)
{
    const auto found = kitchen.find("name");
    if (found == kitchen.end() || found->is_null())
        return {};
    if (found->is_string())
        return core::json::toQString(found->get<std::string>());
    // A name that is not a string is shown as its JSON text, so the number 12 becomes "12".
    return core::json::toQString(found->dump());
}

bool showsPrintWidth(thermal_printing::PaperSize paperSize)
{
    return paperSize == thermal_printing::PaperSize::mm80;
}

// ---- The drawer ------------------------------------------------------------------------------

const QList<InterfaceEntry> &interfaceEntries()
{
    // Both Bluetooth entries share one connection type and differ in `isBle`, which is why
    // InterfaceEntry's equality compares that flag as well as the type.
    static const QList<InterfaceEntry> entries {
        {QStringLiteral("USB Printer"), PrinterConnectionType::usb, false, QStringLiteral("usb")},
        {QStringLiteral("Bluetooth Classic"), PrinterConnectionType::bluetooth, false,
            QStringLiteral("bluetooth")},
        {QStringLiteral("Bluetooth (BLE)"), PrinterConnectionType::bluetooth, true,
            QStringLiteral("bluetooth_searching")},
        {QStringLiteral("Network Printer"), PrinterConnectionType::network, false,
            QStringLiteral("wifi")},
    };
    return entries;
}

bool isPhysicalPrinter(const QString &deviceName)
{
    static const QStringList virtualWords {QStringLiteral("microsoft"), QStringLiteral("onenote"),
        QStringLiteral("pdf"), QStringLiteral("xps"), QStringLiteral("fax"), QStringLiteral("docx"),
        QStringLiteral("web"), QStringLiteral("send to"), QStringLiteral("foxit"),
        QStringLiteral("adobe"), QStringLiteral("cutepdf"), QStringLiteral("novapdf"),
        QStringLiteral("printerpro")};
    // The words are matched as substrings of the lowercased name, so any word added to the list
    // must be lower case. "Office Fax" is dropped through "fax"; an empty name matches nothing and
    // counts as physical.
    const QString name = deviceName.toLower();
    for (const QString &word : virtualWords) {
        if (name.contains(word))
            return false;
    }
    return true;
}

QList<ThermalPrinter> listedPrinters(
    const QList<ThermalPrinter> &discovered, const QList<ThermalPrinter> &configured)
{
    QList<ThermalPrinter> listed;
    for (const ThermalPrinter &printer : discovered) {
        if (!isPhysicalPrinter(printer.deviceName))
            continue;
        // Configured printers are recognised by id alone; a changed name or port on the same id
        // does not list the printer again.
        const bool taken = std::any_of(configured.cbegin(), configured.cend(),
            [&](const ThermalPrinter &entry) { return entry.id == printer.id; });
        if (!taken)
            listed.append(printer);
    }
    return listed;
}

std::optional<QString> addressProblem(const QString &typedAddress)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3}\\.){3}\\d{1,3}$"));
    // Trimming comes first, so blanks alone get the "please enter" text rather than the format
    // error. The record builders below trim the same way and therefore use the text that was
    // checked.
    const QString address = typedAddress.trimmed();
    if (address.isEmpty())
        return QStringLiteral("Please enter an IP address");
    if (!dotted.match(address).hasMatch())
        return QStringLiteral("Invalid IP address format");
    return std::nullopt;
}

namespace {

// Defaults shared by the manual and the test record. It expects trimmed text, since a port of
// blanks would not count as empty and would miss the 9100 fallback. Id and names are left to the
// callers.
ThermalPrinter networkBase(const QString &address, const QString &port)
{
    ThermalPrinter printer;
    printer.address = address;
    printer.connectionType = PrinterConnectionType::network;
    printer.port = port.isEmpty() ? QStringLiteral("9100") : port;
    printer.paperSize = thermal_printing::PaperSize::mm80;
    printer.forKitchen = false;
    printer.copies = 1;
    printer.purpose = PrinterPurpose::receipt;
    printer.isDefault = false;
    printer.priority = 0;
    printer.isConnected = false;
    return printer;
}

} // namespace

ThermalPrinter manualNetworkPrinter(
    const QString &typedAddress, const QString &typedPort, const QString &typedName)
{
    const QString address = typedAddress.trimmed();
    const QString name = typedName.trimmed();
    ThermalPrinter printer = networkBase(address, typedPort.trimmed());
    printer.deviceName
        = name.isEmpty() ? QStringLiteral("Network Printer (") + address + QLatin1Char(')') : name;
    printer.advName = name.isEmpty() ? QStringLiteral("Network Printer") : name;
    // The id is derived from the device name, so this must follow the naming above. The same
    // address under another typed name is passed on as different input.
    printer.id
        = ThermalPrinter::generateId(printer.deviceName, PrinterConnectionType::network, address);
    return printer;
}

ThermalPrinter testNetworkPrinter(const QString &typedAddress, const QString &typedPort)
{
    const QString address = typedAddress.trimmed();
    const QString port = typedPort.trimmed();
    ThermalPrinter printer = networkBase(address, port);
    // Uses the port as typed, before the fallback: an empty port gives an id ending in "_" while
    // the record itself holds 9100.
    printer.id = QStringLiteral("test_") + address + QLatin1Char('_') + port;
    printer.deviceName = QStringLiteral("Test Printer");
    return printer;
}

} // namespace corvanta::printer_settings
