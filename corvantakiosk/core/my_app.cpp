#include "corvantakiosk/core/my_app.h"

#include "core_package/services/database_service.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/core/setup_dependencies.h"
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/image_cache.h"
#include "corvantakiosk/view_models/user_activity_tracker.h"
#include "corvantakiosk/views/home/slide_image_provider.h"
#include "corvantakiosk/views/order/qr_payment_modal.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTouchEvent>

#include <memory>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvanta {

namespace {

// The QML root of the user interface.
QUrl rootUrl()
{
    return AppRoutes::screenUrl(QStringLiteral("core/MyApp.qml"));
}

} // namespace

PointerActivityFilter::PointerActivityFilter(IdleTimeManager *idle, QObject *parent)
    : QObject(parent)
    , m_idle(idle)
{ }

bool PointerActivityFilter::eventFilter(QObject *watched, QEvent *event)
{
    bool activity = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        activity = true;
        break;
    case QEvent::MouseMove:
        // A move counts while a button is down; a hovering mouse is not a touch.
        activity = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        break;
    case QEvent::TabletMove:
        activity = static_cast<QTabletEvent *>(event)->buttons() != Qt::NoButton;
        break;
    default:
        break;
    }
    if (activity && m_idle)
        m_idle->resetTimer();
    // The menu's switch gate counts releases, scrolls and keys as activity too.
    UserActivityTracker::instance().observe(event);
    return QObject::eventFilter(watched, event);
}

MyApp::MyApp(platform::Engine *engine, QObject *parent)
    : MyApp(engine, Options {}, parent)
{ }

MyApp::MyApp(platform::Engine *engine, Options options, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_options(std::move(options))
    , m_idle(std::make_unique<IdleTimeManager>(m_options.idle, nullptr))
{
    abandonOrderWhenIdle(*m_idle);
}

MyApp::~MyApp()
{
    if (m_engine && m_engine->view() && m_pointerFilter)
        m_engine->view()->removeEventFilter(m_pointerFilter.get());
    m_idle->dispose();
    delete m_root.data();
}

std::vector<std::unique_ptr<QQmlComponent>> MyApp::preload(
    platform::Engine *engine, const QStringList &routes)
{
    std::vector<std::unique_ptr<QQmlComponent>> reading;
    if (!engine || !engine->qmlEngine())
        return reading;
    QList<QUrl> urls {rootUrl()};
    for (const platform::RouteSpec &spec : AppRoutes::allPages()) {
        if (routes.contains(spec.name))
            urls.append(spec.page);
    }
    for (const QUrl &url : urls) {
        reading.push_back(
            std::make_unique<QQmlComponent>(engine->qmlEngine(), url, QQmlComponent::Asynchronous));
    }
    return reading;
}

QCoro::Task<void> MyApp::untilRead(
    const std::vector<std::unique_ptr<QQmlComponent>> &reading, const QString &route)
{
    QList<QUrl> awaited {rootUrl()};
    for (const platform::RouteSpec &spec : AppRoutes::allPages()) {
        if (spec.name == route)
            awaited.append(spec.page);
    }
    for (const std::unique_ptr<QQmlComponent> &component : reading) {
        if (!awaited.contains(component->url()))
            continue;
        QPointer<QQmlComponent> watched(component.get());
        while (watched && watched->status() == QQmlComponent::Loading) {
            auto changed = qCoro(watched.data(), &QQmlComponent::statusChanged);
            co_await std::move(changed);
        }
    }
}

void MyApp::show()
{
    if (m_shown)
        return;
    if (!m_engine || !m_engine->qmlEngine() || !m_engine->view())
        throw std::runtime_error("the user-interface engine has no view to show the app in");
    QQuickWindow *window = m_engine->view();

    // The kiosk speaks English (United States) only.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::instance(); // the theme follows the system setting from the first frame
    auto &navigator = platform::Navigator::instance();
    navigator.setRoutes(AppRoutes::allPages());
    // The root always opens on its first screen: a navigation asked for before the root
    // existed showed nothing, and leaves nothing behind.
    navigator.offAllNamed(m_options.initialRoute);

    QQmlEngine *qml = m_engine->qmlEngine();
    if (!qml->imageProvider(QLatin1String(SlideImageProvider::kProviderId))) {
        SlideImageProvider::cache().setByteLimit(imageCacheByteLimit());
        qml->addImageProvider(
            QLatin1String(SlideImageProvider::kProviderId), new SlideImageProvider);
    }
    if (!qml->imageProvider(QLatin1String(QrImageProvider::kProviderId)))
        qml->addImageProvider(QLatin1String(QrImageProvider::kProviderId), new QrImageProvider);
    ResponsivePaymentHelper::installDevelopmentStart();

    m_pointerFilter = std::make_unique<PointerActivityFilter>(m_idle.get(), nullptr);
    window->installEventFilter(m_pointerFilter.get());

    QQmlComponent component(m_engine->qmlEngine(), rootUrl());
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("initialRoute"), m_options.initialRoute},
            {QStringLiteral("title"), title()}});
    auto *root = qobject_cast<QQuickItem *>(object);
    if (!root) {
        delete object;
        throw std::runtime_error(
            "the app root could not be built: " + component.errorString().toStdString());
    }
    root->setParentItem(window->contentItem());
    m_root = root;
    m_shown = true;
    _watchPrinterProvider();

    QPointer<MyApp> self(this);
    m_engine->setNextFrameCallback([self] {
        if (self)
            self->_afterFirstFrame();
    });
}

void MyApp::_afterFirstFrame()
{
    m_idle->startTracking();
    _checkPrinterStatus();
    // The local store's boxes that start-up did not need are opened, a box a turn, and checked
    // on a worker thread; not before the start-up screen has handed over to the next route,
    // while it brings the menu in on this thread.
    auto &registry = platform::ServiceRegistry::instance();
    if (registry.isRegistered<DatabaseService>()) {
        const auto startCheck = [] {
            auto &services = platform::ServiceRegistry::instance();
            if (services.isRegistered<DatabaseService>())
                runInBackground(services.find<DatabaseService>()->checkBoxesInBackground());
        };
        auto &navigator = platform::Navigator::instance();
        if (navigator.currentRoute() != QLatin1String("/splash")) {
            startCheck();
        } else {
            auto *waiting = new QObject(this);
            connect(&navigator, &platform::Navigator::currentRouteChanged, waiting,
                [waiting, startCheck, started = std::make_shared<bool>(false)] {
                    if (*started
                        || platform::Navigator::instance().currentRoute()
                            == QLatin1String("/splash"))
                        return;
                    *started = true;
                    waiting->deleteLater(); // the check starts once
                    startCheck();
                });
        }
    }
    // The start-up's menu work and every order leave freed memory spread over the heap's
    // arenas, between blocks still in use, where the C library keeps it. Once the attract
    // screen has shown for a moment (no customer at the screen) the free pages are given
    // back; leaving the screen before then calls it off.
    m_heapTrim.setSingleShot(true);
    m_heapTrim.setInterval(kHeapTrimAfterMs);
    connect(&m_heapTrim, &QTimer::timeout, this, [] {
#if defined(__GLIBC__)
        QElapsedTimer took;
        took.start();
        malloc_trim(0);
        diag(QStringLiteral("Heap trimmed in %1 ms").arg(took.elapsed()));
#endif
    });
    platform::Navigator &routes = platform::Navigator::instance();
    connect(&routes, &platform::Navigator::currentRouteChanged, this, [this, &routes] {
        if (routes.currentRoute() == QLatin1String("/home"))
            m_heapTrim.start();
        else
            m_heapTrim.stop();
    });
    if (routes.currentRoute() == QLatin1String("/home"))
        m_heapTrim.start();
    emit firstFrameShown();
}

void MyApp::_watchPrinterProvider()
{
    auto &registry = platform::ServiceRegistry::instance();
    if (!registry.isRegistered<PrinterProvider>())
        return;
    connect(registry.find<PrinterProvider>(), &PrinterProvider::changed, this, [this] {
        ++m_printerRevision;
        if (m_root)
            m_root->setProperty("printerRevision", m_printerRevision);
        emit rebuilt();
    });
}

void MyApp::_checkPrinterStatus()
{
    try {
        auto *provider = platform::ServiceRegistry::instance().find<PrinterProvider>();
        if (provider->connectedPrinters().isEmpty())
            diag(QStringLiteral("No printer connected after start-up"));
        else
            diag(QStringLiteral("Printer connected: ") + provider->firstPrinterName());
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error checking printer status: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace corvanta
