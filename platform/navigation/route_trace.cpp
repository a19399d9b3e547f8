#include "platform/navigation/route_trace.h"

#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"

#include <QFile>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <ctime>

namespace platform {

namespace {

RouteTrace *&traceInForce()
{
    static RouteTrace *trace = nullptr;
    return trace;
}

} // namespace

void RouteTrace::installFromEnvironment(Navigator &navigator, QQuickWindow *view)
{
    const QString path = qEnvironmentVariable(kVariable);
    if (path.isEmpty() || !view)
        return;
    // Owned by the view: the trace lasts as long as there are frames to report.
    new RouteTrace(path, navigator, view);
}

RouteTrace::RouteTrace(QString filePath, Navigator &navigator, QQuickWindow *view)
    : QObject(view)
    , m_file(filePath)
    , m_navigator(&navigator)
{
    traceInForce() = this;
    connect(&navigator, &Navigator::currentRouteChanged, this, &RouteTrace::onRouteChanged);
    // Where the frame is drawn on our thread the line is written as the frame is swapped, so
    // a frame drawn before the route changed can never be taken for the new route's; a render
    // thread's frames reach us queued.
    connect(view, &QQuickWindow::frameSwapped, this, &RouteTrace::onFrameSwapped);
    // Dialogs and sheets by their page's file name ("dialog WeightEditDialog.qml"), so that a
    // reader can wait for one to be on show.
    connect(
        &Notices::instance(), &Notices::dialogRequested, this, [this](int, const QUrl &component) {
            append(QStringLiteral("dialog ") + component.fileName());
            m_frameDue = true;
        });
    connect(&Notices::instance(), &Notices::dialogClosed, this, [this] {
        append(QStringLiteral("dialog closed"));
        m_frameDue = true;
    });
}

RouteTrace::~RouteTrace()
{
    if (traceInForce() == this)
        traceInForce() = nullptr;
}

void RouteTrace::note(const QString &text)
{
    if (RouteTrace *trace = traceInForce()) {
        trace->append(text);
        trace->m_frameDue = true;
    }
}

void RouteTrace::onRouteChanged()
{
    if (!m_navigator)
        return;
    append(QStringLiteral("route ") + m_navigator->currentRoute());
    m_frameDue = true;
}

void RouteTrace::onFrameSwapped()
{
    if (!m_frameDue)
        return;
    m_frameDue = false;
    append(QStringLiteral("frame"));
    const auto used = [](clockid_t clock) {
        timespec time {};
        clock_gettime(clock, &time);
        return QString::number(double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6, 'f', 1);
    };
    append(QStringLiteral("cpu ") + used(CLOCK_PROCESS_CPUTIME_ID) + QLatin1Char(' ')
        + used(CLOCK_THREAD_CPUTIME_ID));
}

void RouteTrace::append(const QString &text)
{
    // The real monotonic clock, not the application's clock: the reader compares these
    // times with its own readings of the same clock.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Opened once: opening the file for every line made the loop wait behind the file
    // system's journal while the start's writes were synced (12 ms once), which the trace then
    // measured as the kiosk's own time. Unbuffered, so that every line is in the file at once.
    if (!m_file.isOpen()
        && !m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return; // a development aid: never a reason to disturb the kiosk
    m_file.write(QByteArray::number(qint64(now.count())) + ' ' + text.toUtf8() + '\n');
}

void ItemMap::installFromEnvironment(QQuickWindow *view)
{
    const QString path = qEnvironmentVariable(kVariable);
    if (path.isEmpty() || !view)
        return;
    new ItemMap(path, view);
}

ItemMap::ItemMap(QString filePath, QQuickWindow *view)
    : QObject(view)
    , m_filePath(std::move(filePath))
    , m_view(view)
{
    connect(view, &QQuickWindow::frameSwapped, this, [this] {
        if (m_due)
            return;
        m_due = true;
        QTimer::singleShot(200, this, [this] {
            m_due = false;
            write();
        });
    });
}

namespace {

// Every shown item under `item` with a name or a text, in drawing order of the tree.
void mapItems(QQuickItem *item, qreal opacity, QByteArray &out)
{
    if (!item || !item->isVisible())
        return;
    opacity *= item->opacity();
    if (opacity <= 0.01)
        return;
    const QString name = item->objectName();
    const QVariant textValue = item->property("text");
    QString text
        = textValue.metaType().id() == QMetaType::QString ? textValue.toString() : QString();
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if ((!name.isEmpty() || !text.isEmpty()) && item->width() > 0 && item->height() > 0) {
        const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
        out += QByteArray::number(qRound(topLeft.x())) + ' '
            + QByteArray::number(qRound(topLeft.y())) + ' '
            + QByteArray::number(qRound(item->width())) + ' '
            + QByteArray::number(qRound(item->height())) + ' ' + (item->isEnabled() ? "1" : "0")
            + '\t' + name.toUtf8() + '\t' + text.toUtf8() + '\n';
    }
    for (QQuickItem *child : item->childItems())
        mapItems(child, opacity, out);
}

} // namespace

void ItemMap::write()
{
    if (!m_view)
        return;
    QByteArray map;
    mapItems(m_view->contentItem(), 1.0, map);
    if (map == m_written)
        return;
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return; // a development aid: never a reason to disturb the kiosk
    file.write(map);
    if (file.commit())
        m_written = map;
}

QVariant RouteOpener::argumentFromEnvironment()
{
    const QByteArray text = qgetenv(kArgumentVariable);
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("%s is not JSON: the route opens without an argument", kArgumentVariable);
        return {};
    }
    return document.toVariant();
}

void RouteOpener::installFromEnvironment(Navigator &navigator, QObject *parent)
{
    const QString route = qEnvironmentVariable(kVariable);
    if (route.isEmpty() || !parent)
        return;
    new RouteOpener(route, navigator, parent);
}

RouteOpener::RouteOpener(QString route, Navigator &navigator, QObject *parent)
    : QObject(parent)
    , m_route(std::move(route))
    , m_navigator(&navigator)
{
    connect(&navigator, &Navigator::currentRouteChanged, this, [this] {
        if (!m_navigator || m_navigator->currentRoute() != QLatin1String("/home"))
            return;
        disconnect(m_navigator, nullptr, this, nullptr);
        // After the attract screen's own arrival has been handled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_navigator)
                    m_navigator->pushNamed(m_route, argumentFromEnvironment());
            },
            Qt::QueuedConnection);
    });
}

} // namespace platform
