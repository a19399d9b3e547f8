/*
 * Checks that the payment controller refuses to be built while one of its registry entries is
 * absent, and that its order state drops repeated ids. Both tests fill the shared registry by hand
 * before building the controller, since its constructor depends on what is already there.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "support/registry_test.h"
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

// The payment controller: what it needs and the state it keeps.
class TestPaymentController : public ControllerFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this first, then the test of the same name once per row. Each string must match
    // a literal compared there, or nothing would be left out and no exception would come.
    void paymentNeedsItsEntriesRegisteredFirst_data()
    {
        QTest::addColumn<QString>("missing");
        for (const char *name :
            {"rest client", "cart", "authentication", "contact", "printer provider"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void paymentNeedsItsEntriesRegisteredFirst()
    {
        QFETCH(QString, missing);
        if (missing != QLatin1String("rest client"))
            registry().put(std::make_unique<ApiService>(), true);
        // The "cart" row leaves out authentication as well, so two entries are absent in that run.
        if (missing != QLatin1String("cart"))
            registry().put(std::make_unique<CartController>(nullptr), true);
        // Authentication starts by joining the cart.
        if (missing != QLatin1String("authentication") && missing != QLatin1String("cart"))
            registry().put(std::make_unique<AuthController>(), true);
        if (missing != QLatin1String("contact"))
            registry().put(std::make_unique<ContactController>(nullptr), true);
        if (missing != QLatin1String("printer provider"))
            registry().put(std::make_unique<PrinterProvider>(), true);
        // Passes only if the constructor throws RegistryError; another exception type or a normal
        // return fails the row.
        QVERIFY_THROWS_EXCEPTION(platform::RegistryError, PaymentController(nullptr));
    }

    void paymentStateKeepsEachOrderIdOnce()
    {
        registry().put(std::make_unique<ApiService>(), true);
        registry().put(std::make_unique<CartController>(nullptr), true);
        registry().put(std::make_unique<AuthController>(), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<PrinterProvider>(), true);
        auto *payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        // The spy has to be attached before the first change, as it counts only later signals.
        QSignalSpy changed(payment, &PaymentController::paymentChanged);
        payment->addOrderId(41);
        payment->addOrderId(41);
        payment->addOrderId(42);
        payment->setOrderSerialNo(QStringLiteral("K-0007"));
        QCOMPARE(payment->orderIds(), (QList<int> {41, 42}));
        QCOMPARE(payment->orderSerialNo(), QStringLiteral("K-0007"));
        // Four calls but three signals: 41, 42 and the serial number each notify, while the
        // repeated 41 stays silent.
        QCOMPARE(changed.count(), 3);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPaymentController)
#include "tst_payment_controller.moc"
