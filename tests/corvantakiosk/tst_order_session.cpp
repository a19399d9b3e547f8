/*
 * Checks that abandoning an order session clears the chosen service even when no cart controller
 * is registered, and that it copes with an empty service registry.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/order_session.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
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

// Abandoning the order session.
class TestOrderSession : public ControllerFixture
{
    Q_OBJECT

private slots:
    void abandonWithoutACartStillClearsTheSelection()
    {
        auto *selection
            = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        selection->selectService(QStringLiteral("TAKEAWAY"));
        kiosktest::waitFor(OrderSession::abandon());
        QVERIFY(!selection->hasService());
        // Abandoning has to look the cart up without creating one on the way.
        QVERIFY(!registry().isRegistered<CartController>());
    }

    void abandonWithNothingRegisteredDoesNothing()
    {
        kiosktest::waitFor(OrderSession::abandon());
        // The size covers services of whatever type, so this also fails if abandoning registers
        // something other than a cart.
        QCOMPARE(registry().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOrderSession)
#include "tst_order_session.moc"
