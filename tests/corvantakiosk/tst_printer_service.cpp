/*
 * Checks that the printing service cannot be built without a registered printer provider, and that
 * the provider takes its kitchen ticket flags and paper size from the preferences. Saved values
 * must be in place before init(), which reads them; without them the defaults apply.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/printer_service.h"
#include "support/registry_test.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace corvanta;
using Json = core::json::Json;

using kiosktest::prefs;
using kiosktest::registry;

// The printing service and the printer provider's saved settings.
class TestPrinterService : public ControllerFixture
{
    Q_OBJECT

private slots:
    void printerServiceNeedsTheProvider()
    {
        // The missing provider shows up at construction, as a RegistryError, and not at the first
        // print.
        QVERIFY_THROWS_EXCEPTION(platform::RegistryError, PrinterService());
        registry().put(std::make_unique<PrinterProvider>(), false);
        PrinterService service;
        Q_UNUSED(service);
    }

    void kitchenTicketFlagsProvisionedOffStayOff()
    {
        prefs().setBool(QStringLiteral("kot_print_enabled"), false);
        prefs().setBool(QStringLiteral("kot_print_with_qr"), false);
        // Differs from the default of 80, so a value that was not loaded would show.
        prefs().setString(QStringLiteral("ctp_paper_size"), QStringLiteral("58"));
        PrinterProvider provider;
        kiosktest::waitFor(provider.init());
        QVERIFY(!provider.kotPrintEnabled());
        QVERIFY(!provider.kitchenPrintsEnabled());
        QVERIFY(!provider.kotPrintWithQr());
        QCOMPARE(provider.paperSizeText(), QStringLiteral("58"));
        // Loading must leave the stored value alone and not write a default over it.
        QCOMPARE(prefs().getBool(QStringLiteral("kot_print_enabled")), std::optional<bool>(false));
        // The next start keeps them off.
        PrinterProvider next;
        kiosktest::waitFor(next.init());
        QVERIFY(!next.kotPrintEnabled());
        QVERIFY(!next.kitchenPrintsEnabled());
        QVERIFY(next.connectedPrinters().isEmpty());
    }

    void printerDefaults()
    {
        // Expects true, true and 80 with nothing saved, so the values written by the test above
        // must be gone by now.
        PrinterProvider provider;
        // The settings load after the printer manager has started (init starts it).
        kiosktest::waitFor(provider.init());
        kiosktest::waitFor(provider.loadSavedSettings());
        QVERIFY(provider.kotPrintEnabled());
        QVERIFY(provider.kotPrintWithQr());
        QCOMPARE(provider.paperSizeText(), QStringLiteral("80"));
    }

    // A failed connection comes back as a result with a message to show, not as an exception.
    void connectingReportsFailureWithoutATransport()
    {
        PrinterProvider provider;
        thermal_printing::ThermalPrinter printer;
        printer.id = QStringLiteral("192.168.0.50");
        printer.deviceName = QStringLiteral("Kitchen");
        const auto result = kiosktest::waitFor(provider.connectPrinter(printer));
        // No address: the transport refuses, or the manager is not started in this process.
        QVERIFY(!result.success);
        QVERIFY(!result.message.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPrinterService)
#include "tst_printer_service.moc"
