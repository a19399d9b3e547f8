/*
 * Describes one screen to the application on request. Nothing is cached: each call picks the
 * screen and reads its values afresh, so a view moved to another screen is answered for the new
 * one.
 */
#include "platform/plugins/screen_info_plugin.h"

#include "platform/engine/engine.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace platform {

ScreenInfoPlugin::ScreenInfoPlugin(Messenger &messenger, Engine *engine)
    : m_messenger(messenger)
    , m_engine(engine)
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

ScreenInfoPlugin::~ScreenInfoPlugin()
{
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

QCoro::Task<QVariant> ScreenInfoPlugin::handle(MethodCall call)
{
    if (call.method != QLatin1String("getScreenInfo"))
        throw MethodNotImplemented();
    // The engine may be absent or already destroyed, which the QPointer shows as null, and it may
    // have no view; the primary screen stands in for these cases.
    QScreen *screen = (m_engine && m_engine->view()) ? m_engine->view()->screen()
                                                     : QGuiApplication::primaryScreen();
    if (!screen)
        throw PlatformException(QString::fromLatin1("no_screen"), QString::fromLatin1("No screen"));
    // Sizes are in logical pixels: a width of 1280 with a ratio of 1.5 covers 1920 physical
    // pixels.
    const QRect geometry = screen->geometry();
    co_return QVariantMap {{QString::fromLatin1("name"), screen->name()},
        {QString::fromLatin1("width"), geometry.width()},
        {QString::fromLatin1("height"), geometry.height()},
        {QString::fromLatin1("devicePixelRatio"), screen->devicePixelRatio()},
        {QString::fromLatin1("dpi"), Engine::dpiForScreen(screen)}};
}

} // namespace platform
