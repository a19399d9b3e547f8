#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/order_session.h"
#include "corvantakiosk/services/printer_service.h"
#include "corvantakiosk/services/store_info_manager.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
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

namespace {

platform::Preferences &prefs()
{
    return platform::Preferences::instance();
}

platform::ServiceRegistry &registry()
{
    return platform::ServiceRegistry::instance();
}

} // namespace

// Abandoning the order session.
class TestOrderSession : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        registry().reset();
        prefs().clear();
    }

    void abandonWithoutACartStillClearsTheSelection()
    {
        auto *selection
            = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        selection->selectService(QStringLiteral("TAKEAWAY"));
        kiosktest::waitFor(OrderSession::abandon());
        QVERIFY(!selection->hasService());
        QVERIFY(!registry().isRegistered<CartController>());
    }

    void abandonWithNothingRegisteredDoesNothing()
    {
        kiosktest::waitFor(OrderSession::abandon());
        QCOMPARE(registry().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOrderSession)
#include "tst_order_session.moc"
