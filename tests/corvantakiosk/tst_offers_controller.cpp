#include "core_package/json/json_value.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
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

// The offers controller and the cart it needs.
class TestOffersController : public QObject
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

    void offersNeedTheCart()
    {
        QVERIFY_THROWS_EXCEPTION(
            platform::RegistryError, registry().put(std::make_unique<OffersController>(), false));
        registry().put(std::make_unique<CartController>(nullptr), true);
        QVERIFY(registry().put(std::make_unique<OffersController>(), false));
    }
};

QTEST_GUILESS_MAIN(TestOffersController)
#include "tst_offers_controller.moc"
