/*
 * Tests the branch details from the route's argument to the finished page. Most cases need no
 * window: stateFor() registers a controller and makes a BranchDetailsState, which takes the
 * kiosk's position from a scripted geolocation, and _onMapCreated() is then run with a map that
 * records styles and camera moves. Directions come from the fake back-office on loopback, and
 * notices are gathered through a signal. The position must have settled before the map is created,
 * since it decides on markers, route and camera. The last two cases open the real page and leave
 * it by touch.
 */
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/branch/branch_details_controller.h"
#include "corvantakiosk/views/branch/branch_details_state.h"
#include "platform/channels/method_channel.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"

#include <QHostAddress>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <utility>

// Lets a MapPosition be a column of a data table, as mapWithoutTheKiosksPosition_data() uses it.
// It has to stand outside the namespaces and before that use.
Q_DECLARE_METATYPE(corvanta::MapPosition)

using namespace corvanta;

namespace {

// A map-service key of the installation's form: 39 letters, digits and hyphens.
const QString kMapKey = QStringLiteral("Zx9-loopback-map-key-0123456789abcdefgh");
// Nothing is fetched from here: the handler a case sets for url_launcher only records the address
// that "Navigate" builds on this host.
const QString kSearchHost = QStringLiteral("https://maps.example.test");

// The published example as two steps of a route, each line encoded on its own: four
// positions, the second step starting where the first ends.
const char *kFirstStep = "_p~iF~ps|U_ulLnnqC";
// In an encoded line the first position is absolute and later ones are differences. This step
// begins at 40.7, -120.95 and adds 2.552, -5.503 to end at 43.252, -126.453. Decoding it as a
// continuation of the first step would add its start to that step's end.
const char *kSecondStep = "_flwFn`faV_mqNvxq`@";

// Where the kiosk stands, as a test wants it.
struct GeolocationScript
{
    // The defaults describe the smooth case: services on, permission granted, position known. A
    // case changes just what it is about, and init() sets the defaults back.
    bool enabled = true;
    LocationPermission check = LocationPermission::granted;
    LocationPermission request = LocationPermission::granted;
    // Left empty, it makes getCurrentPosition() fail.
    std::optional<MapPosition> position = MapPosition {12.9352, 77.6245};
};

// Answers the location questions from a script without ever suspending. It copies the script when
// it is made, so a case has to fill m_where before it calls stateFor(); later changes do not reach
// an instance that exists.
class ScriptedGeolocation : public Geolocation
{
public:
    explicit ScriptedGeolocation(GeolocationScript script)
        : m_script(script)
    { }
    QCoro::Task<bool> isLocationServiceEnabled() override { co_return m_script.enabled; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return m_script.check; }
    QCoro::Task<LocationPermission> requestPermission() override { co_return m_script.request; }
    QCoro::Task<MapPosition> getCurrentPosition() override
    {
        // Thrown inside the coroutine, so the failure reaches whoever awaits the task, as a real
        // lookup's would.
        if (!m_script.position)
            throw std::runtime_error("no position");
        co_return *m_script.position;
    }

private:
    GeolocationScript m_script;
};

// A map view's controller that records what the screen asks of it.
class RecordingMap : public MapController
{
public:
    bool refuseStyle = false;
    // Styles and moves are kept in the order of the calls, so a case can check their number as
    // well as their content.
    QStringList styles;
    QList<CameraMove> moves;
    // Lets a case see that destroying the state disposes of its map; the case keeps its own shared
    // pointer, so the flag can be read afterwards.
    bool disposed = false;

    QCoro::Task<void> setMapStyle(QString styleJson) override
    {
        // A refused style is not recorded; the exception reaches the awaiting state.
        if (refuseStyle)
            throw std::runtime_error("style refused");
        styles << styleJson;
        co_return;
    }
    QCoro::Task<void> animateCamera(CameraMove move) override
    {
        moves << move;
        co_return;
    }
    void dispose() override { disposed = true; }
};

// A complete argument in the form the controller accepts: the id is a number, while latitude,
// longitude and distance are texts. The distance of 4.25 appears as 4.3 km in the greeting.
QVariantMap branchArgument()
{
    return {{"id", 42}, {"name", "Harbour Street"}, {"latitude", "12.9716"},
        {"longitude", "77.5946"}, {"address", "1 Harbour Street"}, {"distance", "4.25"}};
}

// Builds a directions reply with one route of one leg, holding a step for each encoded line. An
// empty list gives a leg without any steps, not a reply without routes.
std::string directionsReply(const std::string &status, const QStringList &steps)
{
    // Begun as an array on purpose: a default value would be null, and an empty list of steps
    // would be written as null instead of [].
    nlohmann::ordered_json stepList = nlohmann::ordered_json::array();
    for (const QString &points : steps)
        stepList.push_back({{"polyline", {{"points", points.toStdString()}}}});
    // The third brace after "routes" and "legs" makes each an array with one object in it; with
    // one brace fewer they would be plain objects.
    return nlohmann::ordered_json {
        {"status", status}, {"routes", {{{"legs", {{{"steps", stepList}}}}}}}}
        .dump();
}

} // namespace

// The branch details screen: the route's argument, the kiosk's position, the map's markers,
// route and camera through a recording map controller, directions from the fake back-office's
// server on loopback, "Navigate"; then the screen on the real QML offscreen.
class TestBranchDetails : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Kept for all cases, because its address is part of the settings; init() clears its requests
    // and sets its reply again.
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    // Read by the geolocation factory each time it is called, so setting it before stateFor() is
    // enough.
    GeolocationScript m_where;
    // Every notice shown since init(), as "title: message".
    QStringList m_notices;
    // The settings that every case starts from. A case that needs others installs a changed copy
    // and leaves this one alone.
    InstallationSettings m_settings;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Until the page stack has finished its transition: it takes no touches while it runs.
    static bool stackStill(ScreenFixture &fx)
    {
        // Gives false when there is no page host or it stays busy for 5 seconds. Once the host is
        // idle the window itself must come to rest too, so a point worked out for a touch still
        // lies on its button when the touch is sent.
        auto *host = fx.app->rootItem()->findChild<QQuickItem *>(QStringLiteral("pageHost"));
        return host && QTest::qWaitFor([host] { return !host->property("busy").toBool(); }, 5000)
            && kiosktest::waitUntilStill(fx.window());
    }

    // Finishing a notice can bring up another that was waiting, so this goes on until none is
    // visible.
    static void drainNotices()
    {
        auto &notices = platform::Notices::instance();
        while (notices.noticeVisible())
            notices.noticeFinished();
    }

    // A state for the branch of `argument`, as the screen makes it.
    std::unique_ptr<BranchDetailsState> stateFor(const QVariant &argument)
    {
        // The state is made without arguments, so the controller holding the branch has to be in
        // the registry before it.
        registry().put(std::make_unique<BranchDetailsController>(argument));
        return std::make_unique<BranchDetailsState>();
    }

    // Waits until the state knows where the kiosk stands (or has given up).
    static bool positionSettled(BranchDetailsState &state, bool expectKnown)
    {
        // An unknown position leaves mapLoading() true, and there is no signal to wait for. One
        // round of events lets the scripted answers arrive, after which the spinner must still be
        // up. For a known position the wait is for mapLoading() to drop, at most 5 seconds.
        if (!expectKnown) {
            QCoreApplication::processEvents();
            return state.mapLoading();
        }
        return QTest::qWaitFor([&] { return !state.mapLoading(); }, 5000);
    }

    // Changes a copy, so m_settings keeps the fake back-office's address and init() can put it
    // back for the next case.
    void setDirectionsHost(const QString &host)
    {
        InstallationSettings settings = m_settings;
        settings.directionsServiceHost = host;
        InstallationSettings::setCurrent(settings);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // Made before the settings, as the directions host is the address its server is listening
        // on.
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_settings = InstallationSettings::current();
        m_settings.directionsServiceHost = m_office->server().baseUrl();
        m_settings.mapServiceKey = kMapKey;
        m_settings.mapSearchHost = kSearchHost;
        InstallationSettings::setCurrent(m_settings);
        Geolocation::setFactory([this] { return std::make_unique<ScriptedGeolocation>(m_where); });
        // noticeChanged can also mean that a notice has gone, so it is recorded only while one is
        // visible. The connection lasts for the whole run; init() empties the list.
        connect(&platform::Notices::instance(), &platform::Notices::noticeChanged, this, [this] {
            auto &notices = platform::Notices::instance();
            if (notices.noticeVisible())
                m_notices << notices.noticeTitle() + QStringLiteral(": ") + notices.noticeMessage();
        });
    }

    // The factory holds a pointer to this object, so it is removed before the object goes.
    void cleanupTestCase()
    {
        Geolocation::setFactory({});
        platform::MethodChannel(QStringLiteral("url_launcher")).setMethodCallHandler({});
    }

    void init()
    {
        registry().reset();
        // Drained before the list is cleared: a waiting notice that comes up while draining is
        // recorded too, and would otherwise be counted in the next case.
        drainNotices();
        m_notices.clear();
        m_where = {};
        InstallationSettings::setCurrent(m_settings);
        m_office->server().clearRequests();
        kiosktest::ScriptedReply route;
        // The usual reply is a good route of two steps; directionsOutcomes() puts its own in place
        // of it.
        route.body = directionsReply("OK", {kFirstStep, kSecondStep});
        m_office->server().setReply("GET", "/maps/api/directions/json", route);
    }

    void cleanup() { registry().reset(); }

    // Without a window ----------------------------------------------------------------------

    void argumentBecomesTheBranch_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("distance");
        const auto map = [](QVariantMap values) {
            return QVariant(values);
        };
        // Without an id the branch_id is taken, and a missing name becomes "Unknown Branch".
        QTest::newRow("branch_id without id")
            << map({{"branch_id", 7}}) << "" << qint64(7) << "Unknown Branch" << 0.0;
        QTest::newRow("id before branch_id") << map({{"id", 3}, {"branch_id", 7}, {"name", "Pier"}})
                                             << "" << qint64(3) << "Pier" << 0.0;
        QTest::newRow("distance as a number")
            << map({{"id", 1}, {"distance", 2.5}}) << "" << qint64(1) << "Unknown Branch" << 2.5;
        QTest::newRow("distance as text")
            << map({{"id", 1}, {"distance", "2.5"}}) << "" << qint64(1) << "Unknown Branch" << 2.5;
        QTest::newRow("distance as an integer")
            << map({{"id", 1}, {"distance", 3}}) << "" << qint64(1) << "Unknown Branch" << 3.0;
        // A distance that is neither number nor text counts as 0 and the branch is still accepted,
        // whereas a text that is not wholly a number, like "2.5 km" below, refuses the whole
        // argument.
        QTest::newRow("distance of another kind")
            << map({{"id", 1}, {"distance", true}}) << "" << qint64(1) << "Unknown Branch" << 0.0;
        // A map without an id and no argument at all give the same message; an argument that is
        // there but is not a map gives the loading error instead.
        QTest::newRow("no branch id")
            << map({{"name", "Pier"}}) << "No branch ID provided" << qint64(0) << "" << 0.0;
        QTest::newRow("no argument")
            << QVariant() << "No branch ID provided" << qint64(0) << "" << 0.0;
        QTest::newRow("not a map") << QVariant(QStringLiteral("42"))
                                   << "Error loading branch details" << qint64(0) << "" << 0.0;
        QTest::newRow("a list") << QVariant(QVariantList {42}) << "Error loading branch details"
                                << qint64(0) << "" << 0.0;
        QTest::newRow("distance with a unit")
            << map({{"id", 1}, {"distance", "2.5 km"}}) << "Error loading branch details"
            << qint64(0) << "" << 0.0;
        // The position is expected as text, so a number is refused here although the distance may
        // be either.
        QTest::newRow("latitude as a number")
            << map({{"id", 1}, {"latitude", 12.5}}) << "Error loading branch details" << qint64(0)
            << "" << 0.0;
        QTest::newRow("id as text")
            << map({{"id", "7"}}) << "Error loading branch details" << qint64(0) << "" << 0.0;
        QTest::newRow("name as a number")
            << map({{"id", 1}, {"name", 5}}) << "Error loading branch details" << qint64(0) << ""
            << 0.0;
    }

    // The controller is loading until onInit(), which reads the argument in one go and signals
    // once, whether it succeeds or fails. A branch is present exactly when there is no error,
    // never half filled beside a message.
    void argumentBecomesTheBranch()
    {
        QFETCH(QVariant, argument);
        QFETCH(QString, error);
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(double, distance);
        BranchDetailsController controller(argument);
        QVERIFY(controller.isLoading());
        QSignalSpy changed(&controller, &BranchDetailsController::changed);
        controller.onInit();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!controller.isLoading());
        QCOMPARE(controller.errorMessage(), error);
        QCOMPARE(controller.branch().has_value(), error.isEmpty());
        if (controller.branch()) {
            QCOMPARE(controller.branch()->id, id);
            QCOMPARE(controller.branch()->name, name);
            QCOMPARE(controller.branch()->distance, distance);
            // None of the accepted rows gives a latitude, and a missing one must stay an empty
            // text and not turn into "0".
            QCOMPARE(controller.branch()->latitude, QString());
        }
    }

    void greetingShowsOneDecimalAndTheNameAsText_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a half") << 2.5 << "Pier"
                                << "<b>2.5 km</b> away from <b>Pier</b>.";
        QTest::newRow("whole") << 3.0 << "Pier"
                               << "<b>3.0 km</b> away from <b>Pier</b>.";
        QTest::newRow("none") << 0.0 << "Pier"
                              << "<b>0.0 km</b> away";
        // 4.25 is exact in binary and so a true tie; it has to go up to 4.3, where rounding to the
        // even digit would show 4.2.
        QTest::newRow("rounded") << 4.25 << "Pier"
                                 << "<b>4.3 km</b>";
        // The greeting is rich text, so the name has to be escaped: its own tags must appear as
        // characters and not be obeyed.
        QTest::newRow("markup in the name") << 1.0 << "Tom & <i>Jerry</i>"
                                            << "<b>Tom &amp; &lt;i&gt;Jerry&lt;/i&gt;</b>";
    }

    // The row's text is looked for in the middle, while the opening and the closing sentence are
    // the same for every distance and name.
    void greetingShowsOneDecimalAndTheNameAsText()
    {
        QFETCH(double, distance);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString greeting = BranchDetailsState::greetingFor(distance, name);
        QVERIFY2(
            greeting.startsWith(QStringLiteral("Hey foodie! You're just ")), qPrintable(greeting));
        QVERIFY2(greeting.contains(expected), qPrintable(greeting));
        QVERIFY(greeting.endsWith(
            QStringLiteral("Why not stop by and treat yourself to something delicious? 😋")));
    }

    void polylineDecoding_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<QList<MapPosition>>("expected");
        // After the first position come differences: 38.5 + 2.2 is 40.7 and -120.2 - 0.75 is
        // -120.95; then 40.7 + 2.552 is 43.252 and -120.95 - 5.503 is -126.453.
        QTest::newRow("published example")
            << QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@") << false
            << QList<MapPosition> {{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
        QTest::newRow("empty") << QString() << false << QList<MapPosition> {};
        // The last character, "_", is 95 - 63 = 32, which is the bit saying that more of the value
        // follows, and nothing does.
        QTest::newRow("ends inside a value") << "_p~iF~ps|U_" << true << QList<MapPosition> {};
        // The third value is complete, but it is a latitude whose longitude is missing. This too
        // is an error, not a line of one position.
        QTest::newRow("latitude without longitude")
            << "_p~iF~ps|U_ulL" << true << QList<MapPosition> {};
    }

    // A line cut short throws and gives no positions, not even those decoded before the break.
    // Otherwise the coordinates are compared one by one as doubles, for which QCOMPARE allows the
    // tiny error left by adding up differences.
    void polylineDecoding()
    {
        QFETCH(QString, encoded);
        QFETCH(bool, cutShort);
        QFETCH(QList<MapPosition>, expected);
        if (cutShort) {
            QVERIFY_THROWS_EXCEPTION(PolylineError, branchmap::decodePolyline(encoded));
            return;
        }
        const QList<MapPosition> decoded = branchmap::decodePolyline(encoded);
        QCOMPARE(decoded.size(), expected.size());
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            QCOMPARE(decoded.at(i).latitude, expected.at(i).latitude);
            QCOMPARE(decoded.at(i).longitude, expected.at(i).longitude);
        }
    }

    // Latitude is cut off at the poles, while longitude goes round into -180 up to but not
    // including 180: 190 - 360 is -170, 180 itself becomes -180, and -540 + 360 is -180.
    void mapPositionsAreLimitedAndWrapped_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("expectedLatitude");
        QTest::addColumn<double>("expectedLongitude");
        QTest::newRow("inside") << 12.5 << 77.5 << 12.5 << 77.5;
        QTest::newRow("north of the pole") << 95.0 << 10.0 << 90.0 << 10.0;
        QTest::newRow("south of the pole") << -100.0 << 10.0 << -90.0 << 10.0;
        QTest::newRow("east of the date line") << 0.0 << 190.0 << 0.0 << -170.0;
        QTest::newRow("the date line") << 0.0 << 180.0 << 0.0 << -180.0;
        QTest::newRow("far west") << 0.0 << -540.0 << 0.0 << -180.0;
    }

    void mapPositionsAreLimitedAndWrapped()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, expectedLatitude);
        QFETCH(double, expectedLongitude);
        const MapPosition position = MapPosition::of(latitude, longitude);
        QCOMPARE(position.latitude, expectedLatitude);
        QCOMPARE(position.longitude, expectedLongitude);
    }

    // The kiosk's position: each refusal has its notice and leaves the spinner up.
    void positionOutcomes_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("request");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QString>("notice");
        // Permissions travel through the table as integers and are turned back into
        // LocationPermission in the test.
        const int denied = int(LocationPermission::denied);
        const int forGood = int(LocationPermission::deniedForever);
        const int granted = int(LocationPermission::granted);
        QTest::newRow("granted") << true << granted << granted << true << "";
        QTest::newRow("granted when asked") << true << denied << granted << true << "";
        // Permission and position are both there, so the notice shows that the service switch
        // alone is enough to stop.
        QTest::newRow("services off")
            << false << granted << granted << true << "Location services are disabled";
        QTest::newRow("refused when asked")
            << true << denied << denied << true << "Location permissions are denied";
        QTest::newRow("refused for good when asked")
            << true << denied << forGood << true << "Location permissions are permanently denied";
        // The request would be granted here, yet the refusal stands: a permission denied for good
        // is not asked for again.
        QTest::newRow("refused for good")
            << true << forGood << granted << true << "Location permissions are permanently denied";
        // The one failure without a notice; the spinner simply stays.
        QTest::newRow("no position to be had") << true << granted << granted << false << "";
    }

    void positionOutcomes()
    {
        QFETCH(bool, enabled);
        QFETCH(int, check);
        QFETCH(int, request);
        QFETCH(bool, hasPosition);
        QFETCH(QString, notice);
        m_where.enabled = enabled;
        m_where.check = LocationPermission(check);
        m_where.request = LocationPermission(request);
        if (!hasPosition)
            m_where.position.reset();
        // The position counts as known if nothing was refused and there is one to be had. The rows
        // with a notice carry a position as well, so it is the refusal that keeps it unknown.
        const bool known = enabled && notice.isEmpty() && hasPosition;
        auto state = stateFor(branchArgument());
        QVERIFY(positionSettled(*state, known));
        if (known) {
            QCOMPARE(state->userLocation(), (MapPosition {12.9352, 77.6245}));
        } else {
            QVERIFY(state->mapLoading());
        }
        // Exactly one notice for a refusal, and none otherwise; the list would show a second one.
        QCOMPARE(m_notices, notice.isEmpty() ? QStringList() : QStringList {"Error: " + notice});
    }

    // With the kiosk's position known: both markers, the dashed route from the two steps, and
    // the camera fitting both positions; the request carries the key, the notices never do.
    void mapWithBothPositions()
    {
        auto state = stateFor(branchArgument());
        QVERIFY(positionSettled(*state, true));
        auto map = std::make_shared<RecordingMap>();
        // Returns when the whole sequence is done: style, markers, directions and camera can all
        // be checked without further waiting.
        kiosktest::waitFor(state->_onMapCreated(map));

        QCOMPARE(map->styles.size(), 1);
        QVERIFY(map->styles.first().startsWith(QStringLiteral(
            "[{\"elementType\":\"geometry.fill\",\"featureType\":\"administrative\"")));
        QCOMPARE(state->markers().size(), 2);
        const MapMarker &branch = state->markers().at(0);
        QCOMPARE(branch.id, QStringLiteral("42"));
        QCOMPARE(branch.position, (MapPosition {12.9716, 77.5946}));
        QCOMPARE(branch.title, QStringLiteral("Harbour Street"));
        QCOMPARE(branch.snippet, QStringLiteral("1 Harbour Street"));
        // The branch's marker has a picture of its own, recognised by the PNG signature, while the
        // kiosk's is the default pin in another hue.
        QVERIFY(branch.iconPng.startsWith("\x89PNG"));
        const MapMarker &kiosk = state->markers().at(1);
        QCOMPARE(kiosk.id, QStringLiteral("user_location"));
        QCOMPARE(kiosk.title, QStringLiteral("Your Location"));
        QCOMPARE(kiosk.defaultHue, 210.0);

        // init() cleared the recorded requests, so this one belongs to this map. It runs from the
        // kiosk to the branch, latitude first.
        const auto requests = m_office->server().requestsTo("/maps/api/directions/json");
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests.front().param("origin"), std::optional<std::string>("12.9352,77.6245"));
        QCOMPARE(
            requests.front().param("destination"), std::optional<std::string>("12.9716,77.5946"));
        QCOMPARE(requests.front().param("mode"), std::optional<std::string>("driving"));
        QCOMPARE(requests.front().param("key"), std::optional<std::string>(kMapKey.toStdString()));

        QCOMPARE(state->routeLines().size(), 1);
        const MapRouteLine &line = state->routeLines().first();
        QCOMPARE(line.id, QStringLiteral("route"));
        // Two steps of two positions each. The shared one is kept twice, as points 1 and 2, so the
        // steps are joined without removing duplicates.
        QCOMPARE(line.points.size(), 4);
        QCOMPARE(line.points.at(1).latitude, line.points.at(2).latitude);
        QCOMPARE(line.points.last().latitude, 43.252);
        QCOMPARE(line.points.last().longitude, -126.453);
        QCOMPARE(line.color, QColor(0xFF, 0x6F, 0x00));
        QCOMPARE(line.width, 4);
        QCOMPARE(line.dashPattern, (QList<int> {20, 5}));
        QVERIFY(!line.geodesic);

        QCOMPARE(map->moves.size(), 1);
        QCOMPARE(map->moves.first(),
            CameraMove::fit(
                {12.9352, 77.6245}, {12.9716, 77.5946}, BranchDetailsState::kFitPadding));
        // The corners are mixed from both positions: the kiosk has the lower latitude, 12.9352,
        // and the branch the lower longitude, 77.5946. Taking either position as a corner would
        // give a wrong box.
        QCOMPARE(map->moves.first().southwest, (MapPosition {12.9352, 77.5946}));
        QCOMPARE(map->moves.first().northeast, (MapPosition {12.9716, 77.6245}));
        QCOMPARE(m_notices, QStringList());

        // The state disposes of the map controller when it is destroyed; the test's own pointer
        // keeps the recorder alive to show it.
        state.reset();
        QVERIFY(map->disposed);
    }

    // A kiosk position not yet known (or at latitude 0) when the map is ready: the branch
    // alone, close up, and no directions asked for.
    void mapWithoutTheKiosksPosition_data()
    {
        QTest::addColumn<bool>("located");
        QTest::addColumn<MapPosition>("kiosk");
        QTest::newRow("not yet known") << false << MapPosition {};
        // The position has arrived and the spinner is gone, but a latitude of 0 is treated as no
        // position, even with a real longitude.
        QTest::newRow("on the equator") << true << MapPosition {0, 77.6};
    }

    // The map is created while the kiosk's position is missing or counts as missing. The branch
    // gets its marker and the camera goes to it at the close zoom; with no origin there must not
    // be a single directions request.
    void mapWithoutTheKiosksPosition()
    {
        QFETCH(bool, located);
        QFETCH(MapPosition, kiosk);
        if (!located)
            m_where.enabled = false;
        m_where.position = kiosk;
        auto state = stateFor(branchArgument());
        QVERIFY(positionSettled(*state, located));
        auto map = std::make_shared<RecordingMap>();
        kiosktest::waitFor(state->_onMapCreated(map));
        QCOMPARE(state->markers().size(), 1);
        QCOMPARE(state->markers().first().id, QStringLiteral("42"));
        QCOMPARE(map->moves,
            QList<CameraMove> {CameraMove::to({12.9716, 77.5946}, BranchDetailsState::kCloseZoom)});
        QCOMPARE(m_office->server().requestsTo("/maps/api/directions/json").size(), std::size_t(0));
    }

    // The directions' outcomes: the camera fits both positions whatever happened, and no
    // notice names the request (its address carries the map-service key).
    void directionsOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("closedHost");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("routePoints");
        // An HTTP status other than 200 passes without a notice, unlike a 200 whose JSON reports a
        // failure.
        QTest::newRow("refused by status") << 500 << "{}" << false << "" << 0;
        QTest::newRow("not found") << 404 << "<html/>" << false << "" << 0;
        QTest::newRow("no route") << 200
                                  << QString::fromStdString(directionsReply("ZERO_RESULTS", {}))
                                  << false << "Error: Failed to get directions" << 0;
        QTest::newRow("key refused")
            << 200 << "{\"status\":\"REQUEST_DENIED\",\"error_message\":\"bad key\"}" << false
            << "Error: Failed to get directions" << 0;
        // The first step is good and the second breaks off after a latitude. The whole route is
        // dropped, so there are 0 points and not the 2 already decoded.
        QTest::newRow("line cut short")
            << 200 << QString::fromStdString(directionsReply("OK", {kFirstStep, "_mqN"})) << false
            << "Error: Error getting directions: the route line is cut short" << 0;
        QTest::newRow("not JSON")
            << 200 << "routes" << false
            << "Error: Error getting directions: the directions reply is not a JSON object" << 0;
        QTest::newRow("steps missing")
            << 200 << "{\"status\":\"OK\",\"routes\":[{\"legs\":[{}]}]}" << false
            << "Error: Error getting directions: the reply's route has no steps" << 0;
        QTest::newRow("nobody listening")
            << 0 << "" << true
            << "Error: Error getting directions: the directions service refused the connection"
            << 0;
    }

    void directionsOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, closedHost);
        QFETCH(QString, notice);
        QFETCH(int, routePoints);
        // Used to find a port where nobody listens: it takes a free one, notes the number while
        // still open, since serverPort() is 0 after closing, and gives it up so that connecting is
        // refused.
        QTcpServer closed;
        if (closedHost) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            setDirectionsHost(QStringLiteral("http://127.0.0.1:%1").arg(port));
        } else {
            kiosktest::ScriptedReply reply;
            reply.status = status;
            reply.body = body.toStdString();
            m_office->server().setReply("GET", "/maps/api/directions/json", reply);
        }
        // Made before the state, so that what is logged during the position lookup and the request
        // is caught as well.
        kiosktest::LogCapture console;
        auto state = stateFor(branchArgument());
        QVERIFY(positionSettled(*state, true));
        auto map = std::make_shared<RecordingMap>();
        kiosktest::waitFor(state->_onMapCreated(map));
        QCOMPARE(m_notices, notice.isEmpty() ? QStringList() : QStringList {notice});
        QVERIFY2(!console.contains(kMapKey), qPrintable(console.text()));
        for (const QString &shown : std::as_const(m_notices)) {
            QVERIFY2(!shown.contains(kMapKey), qPrintable(shown));
            // The server's address must not appear either, as it would if a network error's own
            // text were passed on.
            QVERIFY2(!shown.contains(QStringLiteral("127.0.0.1")), qPrintable(shown));
        }
        QCOMPARE(state->routePoints().size(), routePoints);
        QVERIFY(state->routeLines().isEmpty());
        // Whatever became of the directions, both markers stand and the camera makes its one move
        // to fit them; only the route line is missing.
        QCOMPARE(state->markers().size(), 2);
        QCOMPARE(map->moves.size(), 1);
        QCOMPARE(map->moves.first().kind, CameraMove::Kind::toBounds);
    }

    // A map view that refuses the style gets no markers and no camera move.
    void styleRefused()
    {
        // The position is known here, so the missing markers and the missing request are due to
        // the refused style alone: it is set first, and nothing after it is carried out.
        auto state = stateFor(branchArgument());
        QVERIFY(positionSettled(*state, true));
        auto map = std::make_shared<RecordingMap>();
        map->refuseStyle = true;
        kiosktest::waitFor(state->_onMapCreated(map));
        QVERIFY(state->markers().isEmpty());
        QVERIFY(map->moves.isEmpty());
        QCOMPARE(m_office->server().requestsTo("/maps/api/directions/json").size(), std::size_t(0));
    }

    // "Navigate" opens the map search for the branch's texts as they stand.
    void navigateOpensTheMapSearch_data()
    {
        QTest::addColumn<QVariantMap>("argument");
        QTest::addColumn<bool>("launcherFails");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("notice");
        QTest::newRow("position") << branchArgument() << false
                                  << kSearchHost + "/maps/search/?api=1&query=12.9716,77.5946"
                                  << "";
        // Without a position both texts are empty, and the search still opens, with a lone comma
        // as its query.
        QTest::newRow("no position")
            << QVariantMap {{"id", 5}} << false << kSearchHost + "/maps/search/?api=1&query=,"
            << "";
        QTest::newRow("launcher fails") << branchArgument() << true << ""
                                        << "Error: Could not open maps";
    }

    void navigateOpensTheMapSearch()
    {
        QFETCH(QVariantMap, argument);
        QFETCH(bool, launcherFails);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        QStringList launched;
        // Stands in for the platform's launcher: it notes the method and the address, or throws as
        // a platform without a browser would. The call is answered later, so the outcomes below
        // are waited for.
        platform::MethodChannel(QStringLiteral("url_launcher"))
            .setMethodCallHandler([&](platform::MethodCall call) -> QCoro::Task<QVariant> {
                if (launcherFails)
                    throw platform::PlatformException(
                        QStringLiteral("failed"), QStringLiteral("no browser"));
                launched << call.method + QLatin1Char(' ')
                        + call.arguments.toMap().value(QStringLiteral("url")).toString();
                co_return true;
            });
        auto state = stateFor(argument);
        state->openMaps();
        if (launcherFails)
            QTRY_COMPARE(m_notices, QStringList {notice});
        else
            QTRY_COMPARE(launched, QStringList {QStringLiteral("launch ") + opened});
        // The handler refers to this function's locals, so it has to be gone before they are.
        platform::MethodChannel(QStringLiteral("url_launcher")).setMethodCallHandler({});
    }

    // On screen ---------------------------------------------------------------------------------

    // The branch's page: its name, the greeting, the spinner over the map stand-in while the
    // kiosk's position is not known; the back button leaves by touch.
    void branchPageByTouch()
    {
        // With the services off no position arrives, so the spinner stays up for as long as the
        // page is being checked.
        m_where.enabled = false;
        ScreenFixture fx;
        fx.start(QStringLiteral("/home"));
        platform::Navigator::instance().pushNamed(
            QStringLiteral("/branch-details"), branchArgument());
        QTRY_VERIFY(fx.item(QStringLiteral("branchPage"), true));
        // Awaited before the back button is touched: a touch sent during the transition would be
        // lost.
        QVERIFY(stackStill(fx));
        QCOMPARE(fx.item(QStringLiteral("branchTitle"))->property("text").toString(),
            QStringLiteral("Harbour Street"));
        QVERIFY(fx.item(QStringLiteral("branchGreeting"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("<b>4.3 km</b> away from <b>Harbour Street</b>")));
        QVERIFY(fx.item(QStringLiteral("branchMapSpinner"), true));
        QVERIFY(fx.item(QStringLiteral("branchMapStandIn"), true));
        QVERIFY(fx.item(QStringLiteral("branchNavigate"), true));
        QTRY_COMPARE(m_notices, QStringList {"Error: Location services are disabled"});
        QVERIFY(registry().isRegistered<BranchDetailsController>());

        QQuickItem *back = fx.item(QStringLiteral("branchBack"), true);
        const QPoint at
            = back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint();
        QPointingDevice *finger = QTest::createTouchDevice();
        // Each event is sent when its temporary object goes, so press and release reach the window
        // one after the other, as a tap does.
        QTest::touchEvent(fx.window(), finger).press(0, at);
        QTest::touchEvent(fx.window(), finger).release(0, at);
        QTRY_COMPARE(fx.route(), QStringLiteral("/home"));
        // The controller goes with its page, which may be a little after the route has changed,
        // hence the wait.
        QTRY_VERIFY(!registry().isRegistered<BranchDetailsController>());
        fx.stop();
    }

    // An argument without a branch id: the error page, whose button replaces the screen with
    // the attract screen.
    void errorPageByTouch()
    {
        m_where.enabled = false;
        ScreenFixture fx;
        fx.start(QStringLiteral("/home"));
        // The name alone does not make a branch: the missing id leads to the error page, with the
        // message from argumentBecomesTheBranch().
        platform::Navigator::instance().pushNamed(
            QStringLiteral("/branch-details"), QVariantMap {{"name", "Pier"}});
        QTRY_VERIFY(fx.item(QStringLiteral("branchError"), true));
        QVERIFY(stackStill(fx));
        QCOMPARE(fx.item(QStringLiteral("branchErrorMessage"))->property("text").toString(),
            QStringLiteral("No branch ID provided"));
        QVERIFY(!fx.item(QStringLiteral("branchPage"), true));
        QQuickItem *home = fx.item(QStringLiteral("branchReturnHome"), true);
        const QPoint at
            = home->mapToScene(QPointF(home->width() / 2, home->height() / 2)).toPoint();
        QPointingDevice *finger = QTest::createTouchDevice();
        QTest::touchEvent(fx.window(), finger).press(0, at);
        QTest::touchEvent(fx.window(), finger).release(0, at);
        QTRY_COMPARE(fx.route(), QStringLiteral("/home"));
        // The details route must be gone from the stack, not merely covered by a new /home, so
        // that nothing leads back to the error page.
        QVERIFY(
            !platform::Navigator::instance().stack().contains(QStringLiteral("/branch-details")));
        fx.stop();
    }
};

QTEST_MAIN(TestBranchDetails)
#include "tst_branch_details.moc"
