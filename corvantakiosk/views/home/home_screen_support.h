#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace corvanta {

// What the attract screen needs for the whole run: its timings, in one place so that tests run
// them fast, and the addresses of its pictures.
class HomeScreenSupport : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeScreenSupport)
    QML_SINGLETON
    Q_PROPERTY(int tapWindowMs READ tapWindowMs NOTIFY durationsChanged)
    Q_PROPERTY(int crossfadeMs READ crossfadeMs NOTIFY durationsChanged)
    Q_PROPERTY(int markAnimationMs READ markAnimationMs NOTIFY durationsChanged)
    Q_PROPERTY(int secondMs READ secondMs NOTIFY durationsChanged)
    Q_PROPERTY(QUrl builtInBanner READ builtInBanner CONSTANT)
public:
    struct Durations
    {
        // Each staff tap must follow the one before within this.
        std::chrono::milliseconds tapWindow {700};
        // The slideshow's cross-fade; the zoom-and-pan motion lasts the slide time plus this.
        std::chrono::milliseconds crossfade {1100};
        // How long a position mark takes to grow, shrink or change colour.
        std::chrono::milliseconds markAnimation {350};
        // The length of one second of the banner settings' slide duration.
        std::chrono::milliseconds second {1000};
    };

    static HomeScreenSupport &instance();
    static HomeScreenSupport *create(QQmlEngine *, QJSEngine *);

    void setDurations(Durations durations);
    const Durations &durations() const { return m_durations; }

    int tapWindowMs() const { return int(m_durations.tapWindow.count()); }
    int crossfadeMs() const { return int(m_durations.crossfade.count()); }
    int markAnimationMs() const { return int(m_durations.markAnimation.count()); }
    int secondMs() const { return int(m_durations.second.count()); }

    // The built-in picture shown when no banner media is set, from the application's assets:
    // drawn for a landscape screen (the file name that banner settings store) or for a
    // portrait one.
    static QUrl builtInBanner(Qt::Orientation orientation = Qt::Horizontal);
    // The built-in picture for an area of this size: the portrait drawing when it is taller
    // than wide.
    Q_INVOKABLE static QUrl builtInBannerFor(qreal width, qreal height);

    // The URL QML needs to read a file at an absolute path (any character allowed).
    Q_INVOKABLE static QUrl fileUrl(const QString &path);

signals:
    void durationsChanged();

private:
    HomeScreenSupport() = default;
    Durations m_durations;
};

} // namespace corvanta
