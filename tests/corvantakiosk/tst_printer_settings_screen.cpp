// The printer settings page in the settings area, offscreen with real taps: staff add a
// network printer at the printer emulator through the drawer, print a test page into it, set
// its purpose and take it off the kiosk again.

#include "printers/printing_test_support.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "platform/env/dotenv.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "platform/plugins/system_tray_plugin.h"
#include "support/fake_backoffice.h"
#include "support/printer_emulator.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/adapters/network_printer_adapter.h"

#include <QTest>

using namespace std::chrono_literals;
using corvanta::ApiService;
using corvanta::BackendHttp;
using corvanta::PrinterProvider;
using kiosktest::FakeBackoffice;
using thermal_printing::PrinterConnectionType;
using thermal_printing::PrinterManager;
using thermal_printing::PrinterStorage;
using Json = nlohmann::ordered_json;

namespace {

// Takes the place of the desktop's tray and notes what the plugin asks for, so a test can read the
// calls back in order.
class RecordingTray : public platform::TrayIconBackend
{
public:
    // Claims a tray even offscreen, where the platform may have none.
    bool isAvailable() const override { return true; }
    bool setIcon(const QString &iconPath) override
    {
        icons << iconPath;
        return true;
    }
    void setToolTip(const QString &toolTip) override { toolTips << toolTip; }
    void popUpContextMenu() override { }
    QStringList icons;
    QStringList toolTips;
};

} // namespace

// The emulator and the fixture serve all tests of the class, while init builds a new back-office
// and printer manager for each one. The plugins need a running engine, so they are made later, in
// openPrinterSettings.
class PrinterSettingsScreenTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    // Started once and never reset, so its connection count carries over from test to test. Checks
    // have to compare with a count taken just before the action.
    kiosktest::PrinterEmulator m_emulator;
    std::unique_ptr<FakeBackoffice> m_office;
    std::unique_ptr<PrinterManager> m_manager;
    // Owned by m_trayPlugin; usable from openPrinterSettings until cleanup resets the plugin.
    RecordingTray *m_tray = nullptr;
    std::unique_ptr<platform::SystemTrayPlugin> m_trayPlugin;
    std::unique_ptr<platform::PosPrinterPlugin> m_pos;

    // Null means that nothing of this name is showing, which the !visible checks rely on.
    QQuickItem *visible(const QString &name) const { return m_fx.item(name, true); }

    // The text of a visible item, "" while there is none.
    QString textOf(const QString &name) const
    {
        QQuickItem *item = visible(name);
        return item ? item->property("text").toString() : QString();
    }

    // Waits for the item to appear and come to rest before clicking. A failed check returns from
    // this helper and not from the test that called it.
    void tap(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = visible(name)), qPrintable(name));
        // While a drawer or page is still moving, the click would land where the item was and not
        // where it is.
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        // Events were handled during the wait and the item may have been replaced, so the earlier
        // pointer is not used again.
        target = visible(name);
        QVERIFY2(target, qPrintable(name));
        m_fx.click(target);
    }

    void typeInto(const QString &field, const QString &text)
    {
        tap(field);
        QQuickItem *item = visible(field);
        // The keys below go to the window and reach whichever item has the focus, so typing must
        // not begin before the field has it.
        QTRY_VERIFY(item->hasActiveFocus());
        // Select all and delete, so that text already in the field does not mix with the new text.
        QTest::keyClick(m_fx.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_fx.window(), Qt::Key_Backspace);
        // Each character is sent as one Latin-1 byte. That is enough for addresses, ports and
        // plain names; a character outside Latin-1 would turn into 0.
        for (const QChar c : text)
            QTest::keyClick(m_fx.window(), c.toLatin1());
        QCOMPARE(item->property("text").toString(), text);
    }

    // Puts the services in place first, waits for the provider to finish its init, and then opens
    // the app on /settings, so the page finds a provider that is ready. Printers a test wants to
    // see must be stored before this call.
    void openPrinterSettings()
    {
        m_fx.start(QStringLiteral("/home"));
        m_fx.close();
        auto &registry = m_fx.registry();
        registry.put(std::make_unique<ApiService>(), true);
        // The registry owns the provider, which refers to *m_manager. The manager therefore has to
        // outlive the fixture's services.
        auto *provider = registry.put(std::make_unique<PrinterProvider>(*m_manager), true);
        kiosktest::waitFor(provider->init());
        m_fx.openApp(QStringLiteral("/settings"), {}, QSize(1280, 1000));
        // The raw pointer is kept before ownership passes to the plugin, so the test can still
        // read the recorded calls.
        m_tray = new RecordingTray;
        m_trayPlugin = std::make_unique<platform::SystemTrayPlugin>(
            m_fx.engine->messenger(), std::unique_ptr<platform::TrayIconBackend>(m_tray));
        m_pos = std::make_unique<platform::PosPrinterPlugin>(
            m_fx.engine->messenger(), std::make_shared<kiosktest::UsbPrinterStub>());
        QTRY_VERIFY(m_fx.item(QStringLiteral("SettingsScreen")));
        tap(QStringLiteral("settingsEntry_printerSettings"));
        QTRY_VERIFY(visible(QStringLiteral("PrinterSettingsScreen")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        QVERIFY(m_emulator.start());
        BackendHttp::setDurations({.requestDeadline = 2000ms});
        AppConfig::setAuthToken(QStringLiteral("kiosk-token-1"));
    }

    void init()
    {
        printtest::resetPrinterBox();
        m_office = std::make_unique<FakeBackoffice>();
        m_office->setJson("GET", "/pos/kitchens", 200,
            {{"data",
                Json::array({{{"id", 1}, {"name", "Bar"}}, {{"id", 2}, {"name", "Bakery"}}})}});
        // The back-office is new for each test, so its address has to be loaded again each time.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"outletType", "restaurant"}, {"kioskSettings", Json::object()}});
        // The network transport uses the real adapter, so jobs travel over a socket to the
        // emulator, while USB gets a fake. The window of 100 ms keeps printer discovery short.
        m_manager = std::make_unique<PrinterManager>(
            [] {
                PrinterManager::AdapterTable table;
                table[PrinterConnectionType::network]
                    = std::make_shared<thermal_printing::NetworkPrinterAdapter>();
                table[PrinterConnectionType::usb]
                    = std::make_shared<printtest::FakePrinterAdapter>();
                return table;
            },
            PrinterManager::StorageFactory(&PrinterStorage::create),
            thermal_printing::PrinterManagerDurations {.discoveryWindow = 100ms});
    }

    void cleanup()
    {
        // The plugins answer on the engine's messenger: they go before it.
        m_trayPlugin.reset();
        m_pos.reset();
        m_fx.stop();
        // The manager goes after the fixture has stopped, because the provider refers to it. The
        // back-office is last, so it is still there while the app shuts down.
        m_manager.reset();
        m_office.reset();
    }

    void staffAddAPrinterByAddressPrintATestPageAndTakeItOff()
    {
        openPrinterSettings();
        QTRY_VERIFY(visible(QStringLiteral("noPrintersCard")));
        QVERIFY(!visible(QStringLiteral("configuredPrintersHeading")));
        // The tool tip arrives through the engine's messenger, so it is waited for and not
        // expected at once.
        QTRY_COMPARE(m_tray->toolTips, QStringList({"DOZ Adava"}));

        // The drawer, on the network transport, with the emulator's address typed in.
        tap(QStringLiteral("addPrinterButton"));
        QTRY_VERIFY(visible(QStringLiteral("AddPrinterDrawer")));
        // The fields for a typed address are hidden until the network transport is chosen below.
        QVERIFY(!visible(QStringLiteral("manualEntryCard")));
        tap(QStringLiteral("interfaceDropdown"));
        tap(QStringLiteral("interfaceEntry_3"));
        QTRY_VERIFY(visible(QStringLiteral("manualEntryCard")));
        typeInto(QStringLiteral("addressField"), QStringLiteral("127.0.0.1"));
        typeInto(QStringLiteral("portField"), QString::number(m_emulator.port()));
        typeInto(QStringLiteral("nameField"), QStringLiteral("Counter"));

        // A test reaches the printer and adds nothing.
        const int before = m_emulator.connectionCount();
        tap(QStringLiteral("testConnectionButton"));
        QTRY_COMPARE(m_emulator.connectionCount(), before + 1);
        QTRY_COMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Connection successful! Printer is reachable."));
        QVERIFY(visible(QStringLiteral("AddPrinterDrawer")));

        tap(QStringLiteral("addManualButton"));
        QTRY_VERIFY(!visible(QStringLiteral("AddPrinterDrawer")));
        // The card is named after the printer's id, which for a printer typed in by hand is its
        // address.
        QTRY_VERIFY(visible(QStringLiteral("printerCard_127.0.0.1")));
        QVERIFY(!visible(QStringLiteral("noPrintersCard")));
        QTRY_COMPARE(textOf(QStringLiteral("printerCountBadge")), QStringLiteral("1"));

        // A test page goes to the emulator.
        const int jobsBefore = m_emulator.connectionCount();
        tap(QStringLiteral("testPrintButton"));
        // At least one new connection is asked for, not exactly one, so a job may connect more
        // than once.
        QTRY_VERIFY(m_emulator.connectionCount() > jobsBefore);
        // A job is complete once its connection has closed; reading it earlier could find it still
        // empty.
        QVERIFY(m_emulator.waitForClosedConnections(m_emulator.connectionCount()));
        QVERIFY(!m_emulator.jobs().constLast().isEmpty());

        // Both purposes: the badge says so.
        tap(QStringLiteral("kotBox"));
        // A printer added by hand starts as a receipt printer, so ticking the KOT box as well
        // makes its purpose custom, which is labelled "Both".
        QTRY_COMPARE(textOf(QStringLiteral("purposeBadgeLabel")), QStringLiteral("Both"));

        tap(QStringLiteral("disconnectButton"));
        QTRY_VERIFY(visible(QStringLiteral("noPrintersCard")));
        QTRY_VERIFY(!visible(QStringLiteral("printerCard_127.0.0.1")));
        // The storage is opened anew, so this reads what was really saved and not what the page
        // shows.
        QVERIFY(kiosktest::waitFor(PrinterStorage::create())->getConnectedPrinters().isEmpty());
    }

    void aKitchenPrinterShowsItsKitchen()
    {
        thermal_printing::ThermalPrinter kitchen
            = printtest::printer(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen"));
        kitchen.port = QString::number(m_emulator.port());
        // The kitchen choice is shown for the kot purpose; a printer with the default purpose
        // would not bring up the dropdown.
        kitchen.purpose = thermal_printing::PrinterPurpose::kot;
        // The inner wait yields the storage and the outer one the finished save. Both have to be
        // over before the page opens and the provider loads its printers.
        kiosktest::waitFor(
            kiosktest::waitFor(PrinterStorage::create())->saveConnectedPrinters({kitchen}));
        openPrinterSettings();
        QTRY_VERIFY(visible(QStringLiteral("kitchenDropdown")));
        QVERIFY(!visible(QStringLiteral("kitchenLine")));
        tap(QStringLiteral("kitchenDropdown"));
        tap(QStringLiteral("kitchenEntry_1"));
        QTRY_VERIFY(visible(QStringLiteral("kitchenLine")));
        // The back-office of init serves Bar with id 1, and entry 0 is the choice without a
        // kitchen, so entry 1 must show Bar.
        QTRY_COMPARE(textOf(QStringLiteral("kitchenLineText")), QStringLiteral("Bar"));

        // "None (All Orders)" takes the kitchen away again.
        tap(QStringLiteral("kitchenDropdown"));
        tap(QStringLiteral("kitchenEntry_0"));
        QTRY_VERIFY(!visible(QStringLiteral("kitchenLine")));
    }
};

// The page is a real Quick window that takes taps and keys, so this test needs the GUI main.
QTEST_MAIN(PrinterSettingsScreenTest)
#include "tst_printer_settings_screen.moc"
