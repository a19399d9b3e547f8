#include "corvantakiosk/providers/printer_provider.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/prefs/preferences.h"

#include <stdexcept>

namespace corvanta {

using thermal_printing::PrintResult;
using thermal_printing::ThermalPrinter;

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

PrinterProvider::PrinterProvider(QObject *parent)
    : QObject(parent)
{ }

void PrinterProvider::onInit()
{
    diag(QStringLiteral("=== Initializing PrinterProvider ==="));
    // The printer manager's initialisation and its event subscription arrive with printing.
    _resetState();
    runInBackground([](QPointer<PrinterProvider> self) -> QCoro::Task<> {
        co_await self->loadSavedSettings();
        if (!self)
            co_return;
        co_await self->_saveKotPrintSettings();
        if (!self)
            co_return;
        // The manager's printers (or the stored ones) fill the list once printing is built.
        self->logPrinterStatus();
    }(this));
}

QCoro::Task<> PrinterProvider::init()
{
    diag(QStringLiteral("=== Initializing PrinterProvider via init() ==="));
    QPointer<PrinterProvider> self(this);
    _resetState();
    co_await loadSavedSettings();
    if (!self)
        co_return;
    co_await _saveKotPrintSettings();
    if (!self)
        co_return;
    logPrinterStatus();
}

void PrinterProvider::_resetState()
{
    m_discoveredPrinters.clear();
    m_connectedPrinters.clear();
    m_kitchenPrintsEnabled = true;
    m_kotPrintEnabled = true;
    m_kotPrintWithQr = true;
    emit changed();
}

QCoro::Task<> PrinterProvider::loadSavedSettings()
{
    QPointer<PrinterProvider> self(this);
    co_await loadPaperSize();
    if (!self)
        co_return;
    co_await loadKotPrintSettings();
    if (!self)
        co_return;
    co_await loadKitchenPrintSettings();
    if (!self)
        co_return;
    m_kotPrintWithQr = platform::Preferences::instance()
                           .getBool(QLatin1String(kKotPrintWithQrKey))
                           .value_or(true);
    diag(QStringLiteral("Loaded all printer settings"));
    emit changed();
}

QCoro::Task<> PrinterProvider::loadPaperSize()
{
    // Without an initialised printer manager the app-side preference is the source.
    const auto text = platform::Preferences::instance().getString(QLatin1String(kPaperSizeKey));
    m_paperSize = thermal_printing::paperSizeFromText(text.value_or(QStringLiteral("80")));
    diag(QStringLiteral("Loaded paper size: ") + paperSizeText());
    emit changed();
    co_return;
}

QCoro::Task<> PrinterProvider::loadKotPrintSettings()
{
    m_kotPrintEnabled = platform::Preferences::instance()
                            .getBool(QLatin1String(kKotPrintEnabledKey))
                            .value_or(true);
    diag(QStringLiteral("Loaded KOT print setting: ") + yesNo(m_kotPrintEnabled));
    emit changed();
    co_return;
}

QCoro::Task<> PrinterProvider::loadKitchenPrintSettings()
{
    m_kitchenPrintsEnabled = platform::Preferences::instance()
                                 .getBool(QLatin1String(kKotPrintEnabledKey))
                                 .value_or(true);
    diag(QStringLiteral("Loaded kitchen prints setting: ") + yesNo(m_kitchenPrintsEnabled));
    emit changed();
    co_return;
}

QCoro::Task<> PrinterProvider::_saveKotPrintSettings()
{
    if (!platform::Preferences::instance().setBool(QLatin1String(kKotPrintEnabledKey), true))
        throw std::runtime_error("could not save the KOT print setting");
    diag(QStringLiteral("Saved KOT print setting: true"));
    co_return;
}

QCoro::Task<PrintResult> PrinterProvider::connectPrinter(ThermalPrinter printer)
{
    try {
        // Connecting goes through the printer manager's transports, which arrive with
        // printing; until then no printer can be connected.
        throw std::runtime_error(
            "no printer transport is available for " + printer.deviceName.toStdString());
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        diag(QStringLiteral("Error connecting to printer: ") + error);
        co_return PrintResult::error(QStringLiteral("Connection failed: ") + error);
    }
}

QString PrinterProvider::firstPrinterName() const
{
    return m_connectedPrinters.isEmpty() ? QString() : m_connectedPrinters.first().deviceName;
}

void PrinterProvider::logPrinterStatus() const
{
    diag(QStringLiteral("=== Printer Status ==="));
    diag(QStringLiteral("Connected printers: ") + QString::number(m_connectedPrinters.size()));
    diag(QStringLiteral("Discovered printers: ") + QString::number(m_discoveredPrinters.size()));
    diag(QStringLiteral("Is discovering: ") + yesNo(m_isDiscovering));
    diag(QStringLiteral("Paper size: ") + paperSizeText());
    diag(QStringLiteral("Kitchen prints enabled: ") + yesNo(m_kitchenPrintsEnabled));
    diag(QStringLiteral("KOT print enabled: ") + yesNo(m_kotPrintEnabled));
    diag(QStringLiteral("KOT print with QR: ") + yesNo(m_kotPrintWithQr));
    diag(QStringLiteral("===================="));
}

} // namespace corvanta
