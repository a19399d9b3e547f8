#pragma once

#include "core_package/json/json_value.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ApiResponse;

// What the printer settings page and the add-printer drawer decide, without a window.
namespace corvanta::printer_settings {

using thermal_printing::PrinterConnectionType;
using thermal_printing::PrinterPurpose;
using thermal_printing::ThermalPrinter;

// ---- Purpose ---------------------------------------------------------------------------------

enum class PurposeBox { receipt, kot };

// The receipt box is ticked for `receipt` and `custom`, the kitchen box for `kot` and `custom`.
bool isTicked(PurposeBox box, PrinterPurpose purpose);
// The purpose after a box changes to `ticked` while the other box is as given; clearing the only
// ticked box keeps that box's purpose.
PrinterPurpose purposeAfterToggle(PurposeBox box, bool ticked, bool otherTicked);
// The kitchen choice shows for `kot` alone.
bool showsKitchenChoice(PrinterPurpose purpose);

struct PurposeLook
{
    QString label; // "Receipt", "KOT", "Bar", "Bakery", "Label", "Both"
    QColor color;
    QString iconName;
};
PurposeLook purposeLook(PrinterPurpose purpose);
// The purpose's colour made dark enough for text on its own 10 % tint over white.
QColor purposeTextColor(PrinterPurpose purpose);

// ---- Kitchens --------------------------------------------------------------------------------

struct KitchenList
{
    // None: the list stays as it was (a failed request, no data, a malformed element).
    std::optional<QList<core::json::Json>> kitchens;
    QString diagnostic; // why, when there is something to say
};
// The kitchens of a kitchens reply: the data when it is a list, else its "kitchens" value, else
// its "data" value; another shape gives an empty list. Every element must be a map.
KitchenList kitchensFromReply(const ApiResponse &reply);
// The kitchen's "name" as text ("" without one).
QString kitchenName(const core::json::Json &kitchen);

// ---- Paper and width -------------------------------------------------------------------------

// The print-width choice shows on 80 mm paper only.
bool showsPrintWidth(thermal_printing::PaperSize paperSize);

// ---- The drawer ------------------------------------------------------------------------------

struct InterfaceEntry
{
    QString label;
    PrinterConnectionType type;
    bool isBle;
    QString iconName;
    friend bool operator==(const InterfaceEntry &a, const InterfaceEntry &b)
    {
        return a.type == b.type && a.isBle == b.isBle;
    }
};
// USB, Bluetooth Classic, Bluetooth (BLE), Network, in that order.
const QList<InterfaceEntry> &interfaceEntries();

// Not a document writer, print-to-file or fax driver, by name.
bool isPhysicalPrinter(const QString &deviceName);
// The discovered printers the drawer lists: physical ones not yet configured, in order.
QList<ThermalPrinter> listedPrinters(
    const QList<ThermalPrinter> &discovered, const QList<ThermalPrinter> &configured);

// The typed address checked as the form asks: an error text, or none when it may be used.
std::optional<QString> addressProblem(const QString &typedAddress);
// The record of a network printer typed by hand (address already checked).
ThermalPrinter manualNetworkPrinter(
    const QString &typedAddress, const QString &typedPort, const QString &typedName);
// The temporary record a connection test reaches.
ThermalPrinter testNetworkPrinter(const QString &typedAddress, const QString &typedPort);

} // namespace corvanta::printer_settings
