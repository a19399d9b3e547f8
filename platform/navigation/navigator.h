#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace platform {

enum class Transition { Fade, SlideFromRight, None };

struct RouteSpec
{
    QString name; // "/home"
    QUrl page; // the QML file of the screen
    Transition transition = Transition::Fade;
    int durationMs = 300;
    bool freshEachVisit = false; // a new screen, with new state, at every visit
};

// Named-route navigation. Controllers call it; the QML app root listens to its signals and
// drives the visible page stack, reporting back with `pageShown` / `pagePopped`.
// Pages registered while a route is built belong to that route's registry scope, which is
// removed when the page leaves the stack.
class Navigator : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(int depth READ depth NOTIFY currentRouteChanged)
public:
    static Navigator &instance();
    explicit Navigator(QObject *parent = nullptr);

    void setRoutes(QList<RouteSpec> routes);
    QList<RouteSpec> routes() const;
    std::optional<RouteSpec> route(const QString &name) const;

    QString currentRoute() const;
    QStringList stack() const;
    int depth() const;
    // The arguments of the page on top.
    Q_INVOKABLE QVariant arguments() const;

    // Each throws std::invalid_argument for a name that is not in the route table.
    Q_INVOKABLE void pushNamed(const QString &name, const QVariant &arguments = {});
    // Awaits the page's result: the value given to pop() when it is closed.
    QCoro::Task<QVariant> pushNamedForResult(QString name, QVariant arguments = {});
    Q_INVOKABLE void replaceNamed(const QString &name, const QVariant &arguments = {});
    // Replaces the whole stack with one page.
    Q_INVOKABLE void offAllNamed(const QString &name, const QVariant &arguments = {});
    Q_INVOKABLE void pop(const QVariant &result = {});

    // Has the attached view build the page of `name` now, hidden, so that the next push of
    // that route (without arguments) only shows it. The page is built as at a push: what it
    // registers belongs to it. One page is held ready at a time; any other change of the stack
    // drops it. Nothing happens without a view, or while the route's page is already ready.
    Q_INVOKABLE void prepare(const QString &name);
    // The route whose page is ready, empty for none.
    QString preparedRoute() const;
    // True while a page is being built ahead (for what it creates).
    bool buildingAhead() const { return m_buildingAhead; }
    // The view hands over the page item it built ahead.
    Q_INVOKABLE void preparedBuilt(const QString &key, QObject *page);

    // For the QML page host. The page stack as it stands, bottom first: one map per page
    // with "key", "name", "page", "transition", "durationMs" and "arguments".
    Q_INVOKABLE QVariantList pages() const;
    // A view that renders the stack attaches itself; while one is attached, the registry
    // scope of a page that left the stack is removed only once the view reports the page
    // gone (after its exit transition), so that a leaving page never loses its controllers
    // while it is still on screen.
    Q_INVOKABLE void attachView();
    Q_INVOKABLE void detachView();
    Q_INVOKABLE void pageDisposed(const QString &key);
    // The view hands over each page item it builds; its destruction counts as disposal.
    Q_INVOKABLE void watchPage(const QString &key, QObject *page);
    // The route table as the page host needs it, for the route named.
    Q_INVOKABLE QVariantMap routeInfo(const QString &name) const;

signals:
    void currentRouteChanged();
    // For the app root: what to show. `key` identifies the page instance.
    void pushRequested(const QString &key, const QString &name, const QUrl &page, int transition,
        int durationMs, const QVariant &arguments);
    void replaceRequested(const QString &key, const QString &name, const QUrl &page, int transition,
        int durationMs, const QVariant &arguments);
    void replaceAllRequested(const QString &key, const QString &name, const QUrl &page,
        int transition, int durationMs, const QVariant &arguments);
    void popRequested();
    void pageRemoved(const QString &key, const QVariant &result);
    // For the app root: build the page ahead, hidden (see prepare), or drop the one built.
    void prepareRequested(const QString &key, const QString &name, const QUrl &page);
    void preparedDropped(const QString &key);
    // A page built ahead was pushed (after pushRequested, before currentRouteChanged).
    void preparedShown(const QString &name);

private:
    struct Page
    {
        QString key;
        QString name;
        QVariant arguments;
    };

    RouteSpec requireRoute(const QString &name) const;
    Page makePage(const QString &name, const QVariant &arguments);
    QString pushPage(const QString &name, const QVariant &arguments);
    void retire(const Page &page, const QVariant &result);
    void dropPrepared();
    // Disposal of a page item the view still shows, else at once.
    void removeScopeWhenGone(const QString &key);

    QList<RouteSpec> m_routes;
    QList<Page> m_stack;
    QStringList m_awaitingDisposal;
    QHash<QString, QPointer<QObject>> m_pageItems;
    int m_attachedViews = 0;
    quint64 m_counter = 0;
    std::optional<Page> m_prepared;
    bool m_buildingAhead = false;
};

} // namespace platform
