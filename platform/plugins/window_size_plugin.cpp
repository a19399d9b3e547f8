/*
 * Reports where the top-level window stands and how large it is, as a map of four whole numbers.
 * The handler captures this, so it is installed in the constructor and taken out in the
 * destructor.
 */
#include "platform/plugins/window_size_plugin.h"

#include "platform/engine/engine.h"

#include <QQuickWindow>

namespace platform {

WindowSizePlugin::WindowSizePlugin(Messenger &messenger, Engine *engine)
    : m_messenger(messenger)
    , m_engine(engine)
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

WindowSizePlugin::~WindowSizePlugin()
{
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

QCoro::Task<QVariant> WindowSizePlugin::handle(MethodCall call)
{
    if (call.method != QLatin1String("getWindowFrame"))
        throw MethodNotImplemented();
    QWindow *window = m_engine ? m_engine->view() : nullptr;
    // Climbs to the top because the geometry of a child window is relative to its parent, not to
    // the screen.
    while (window && window->parent())
        window = window->parent();
    if (!window)
        throw PlatformException(QString::fromLatin1("no_window"), QString::fromLatin1("No window"));
    // geometry() leaves out the title bar and borders that the window system draws.
    const QRect frame = window->geometry();
    co_return QVariantMap {{QString::fromLatin1("x"), frame.x()},
        {QString::fromLatin1("y"), frame.y()}, {QString::fromLatin1("width"), frame.width()},
        {QString::fromLatin1("height"), frame.height()}};
}

} // namespace platform
