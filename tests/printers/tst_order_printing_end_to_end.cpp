// A paid order's printing from start to finish: a saved network printer pointing at a loopback
// printer emulator, the start-up's provider and reconnect through the real transport and the
// POS printer plugin, then the customer receipt and the kitchen ticket.

#include "printing_test_support.h"

#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "platform/channels/method_channel.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "platform/registry/service_registry.h"
#include "support/printer_emulator.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QTest>

using namespace printtest;
using namespace std::chrono_literals;
using corvanta::PrinterProvider;
using Json = nlohmann::ordered_json;

namespace {

Json dataFile(const char *name)
{
    QFile file(qEnvironmentVariable("KIOSK_SOURCE_DIR")
        + QStringLiteral("/tests/thermal_printing/data/escpos/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test data");
    Json data = Json::parse(file.readAll().toStdString());
    data.erase("logo_url"); // no download from outside the machine
    return data;
}

QByteArray engineBytes(const Json &templateList, Json data)
{
    const ReceiptTemplateParser parser(templateList);
    auto elements = kiosktest::waitFor(parser.parseTemplate(std::move(data)));
    return ReceiptGenerator::receiptBytes(elements, std::nullopt, PaperSize::mm80);
}

// What the start-up routine does with the provider: register it (its start hook runs at
// once), await its initialisation, and reconnect the first saved printer within 15 s.
QCoro::Task<PrintResult> startPrinting()
{
    auto *provider
        = platform::ServiceRegistry::instance().put(std::make_unique<PrinterProvider>(), false);
    co_await provider->init();
    if (provider->connectedPrinters().isEmpty())
        co_return PrintResult::error(QStringLiteral("No saved printer found"));
    co_return co_await corvanta::withTimeout(
        provider->connectPrinter(provider->connectedPrinters().first()), 15s);
}

} // namespace

class OrderPrintingEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        resetPrinterBox();
    }

    void cleanupTestCase() { platform::ServiceRegistry::instance().reset(); }

    void paidOrderPrintsReceiptThenKitchenTicketOnTheSavedPrinter()
    {
        kiosktest::PrinterEmulator emulator;
        QVERIFY(emulator.start());
        const platform::PosPrinterPlugin plugin(
            platform::Messenger::current(), std::make_shared<kiosktest::UsbPrinterStub>());

        ThermalPrinter saved = printer(QStringLiteral("127.0.0.1"), QStringLiteral("Counter"));
        saved.port = QString::number(emulator.port());
        auto storage = kiosktest::waitFor(PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters({saved}));

        const auto reconnect = kiosktest::waitFor(startPrinting(), 20s);
        QVERIFY2(reconnect.success, qPrintable(reconnect.message));
        deliverEvents();
        auto *provider = platform::ServiceRegistry::instance().find<PrinterProvider>();
        QCOMPARE(ids(provider->connectedPrinters()), QStringList({"127.0.0.1"}));

        const Json order = dataFile("order_receipt.json");
        const Json ticket = dataFile("kitchen_ticket.json");
        const auto receipt = kiosktest::waitFor(provider->printOrderReceipt(order), 20s);
        QVERIFY2(receipt.success, qPrintable(receipt.message));
        QVERIFY(provider->kotPrintEnabled());
        const auto kitchen = kiosktest::waitFor(provider->printKitchenReceipt(ticket), 20s);
        QVERIFY2(kitchen.success, qPrintable(kitchen.message));

        // The reconnect only proves the printer answers; each job has a connection of its own.
        QVERIFY(emulator.waitForClosedConnections(3));
        QList<QByteArray> jobs;
        for (const auto &bytes : emulator.jobs()) {
            if (!bytes.isEmpty())
                jobs << bytes;
        }
        Json completed = ticket;
        KotNotes::ensure(completed);
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs.at(0), engineBytes(ReceiptTemplates::getTemplate(PaperSize::mm80), order));
        QCOMPARE(jobs.at(1),
            engineBytes(
                *ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt), completed));
        deliverEvents();
        QCOMPARE(provider->statusMessage(), QStringLiteral("Print completed successfully"));
    }
};

QTEST_GUILESS_MAIN(OrderPrintingEndToEndTest)
#include "tst_order_printing_end_to_end.moc"
