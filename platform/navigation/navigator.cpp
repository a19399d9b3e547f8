/*
 * Keeps the stack of open pages as plain data and asks the view, through signals, to build, show
 * or remove them. A generated key ties together a page's stack entry, its item and its service
 * scope. Building signals are emitted inside the page's scope, after the stack has changed; a page
 * that leaves is retired, which ends its scope at once or when its item is destroyed. One page can
 * also be built ahead and taken over by a later push.
 */
#include "platform/navigation/navigator.h"

#include "platform/registry/service_registry.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace platform {

Navigator &Navigator::instance()
{
    static Navigator navigator;
    return navigator;
}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{ }

void Navigator::setRoutes(QList<RouteSpec> routes)
{
    m_routes = std::move(routes);
}

QList<RouteSpec> Navigator::routes() const
{
    return m_routes;
}

std::optional<RouteSpec> Navigator::route(const QString &name) const
{
    for (const RouteSpec &spec : m_routes) {
        if (spec.name == name)
            return spec;
    }
    return std::nullopt;
}

RouteSpec Navigator::requireRoute(const QString &name) const
{
    auto spec = route(name);
    if (!spec)
        throw std::invalid_argument(QStringLiteral("Unknown route: %1").arg(name).toStdString());
    return *spec;
}

QString Navigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

QStringList Navigator::stack() const
{
    QStringList names;
    for (const Page &page : m_stack)
        names << page.name;
    return names;
}

int Navigator::depth() const
{
    return int(m_stack.size());
}

QVariant Navigator::arguments() const
{
    return m_stack.isEmpty() ? QVariant() : m_stack.last().arguments;
}

Navigator::Page Navigator::makePage(const QString &name, const QVariant &arguments)
{
    // The counter runs on across all names, so a route open twice has two keys: with the counter
    // at 4, cart becomes cart#5 and then cart#6.
    return Page {QStringLiteral("%1#%2").arg(name).arg(++m_counter), name, arguments};
}

QString Navigator::pushPage(const QString &name, const QVariant &arguments)
{
    // An unknown name throws here, before the stack or the prepared page is touched.
    const RouteSpec spec = requireRoute(name);
    // The prepared page was built without arguments, so a push that carries some cannot use it;
    // nor can one whose item is already gone.
    if (m_prepared && m_prepared->name == name && !arguments.isValid()
        && m_pageItems.value(m_prepared->key)) {
        // The page built ahead: the view only shows it.
        const Page page = *std::exchange(m_prepared, std::nullopt);
        // No scope is opened on this path: prepare() already built the page in a scope under the
        // same key.
        m_stack.append(page);
        emit pushRequested(
            page.key, page.name, spec.page, int(spec.transition), spec.durationMs, page.arguments);
        emit preparedShown(page.name);
        emit currentRouteChanged();
        return page.key;
    }
    dropPrepared();
    const Page page = makePage(name, arguments);
    m_stack.append(page);
    // What the page registers while it is built belongs to it.
    ServiceRegistry::instance().beginRouteScope(page.key);
    // The page has to be built during this emit. A queued connection would build it after the
    // scope has ended, and its registrations would not be tied to the page.
    emit pushRequested(
        page.key, page.name, spec.page, int(spec.transition), spec.durationMs, page.arguments);
    ServiceRegistry::instance().endRouteScope();
    emit currentRouteChanged();
    return page.key;
}

void Navigator::pushNamed(const QString &name, const QVariant &arguments)
{
    pushPage(name, arguments);
}

// Only pop() hands over a result; a page removed by replaceNamed() or offAllNamed() ends the wait
// with an invalid QVariant.
QCoro::Task<QVariant> Navigator::pushNamedForResult(QString name, QVariant arguments)
{
    const QString key = pushPage(name, arguments);
    QPointer<Navigator> self(this);
    while (self) {
        // The signal reports the removal of other pages too, so the wait is renewed until this
        // page's own key arrives.
        auto removal = qCoro(this, &Navigator::pageRemoved);
        const auto [removedKey, result] = co_await removal;
        if (removedKey == key)
            co_return result;
    }
    co_return QVariant();
}

void Navigator::replaceNamed(const QString &name, const QVariant &arguments)
{
    // With nothing to replace this is an ordinary push, and the view receives pushRequested.
    if (m_stack.isEmpty()) {
        pushPage(name, arguments);
        return;
    }
    const RouteSpec spec = requireRoute(name);
    dropPrepared();
    const Page old = m_stack.last();
    const Page page = makePage(name, arguments);
    m_stack.last() = page;
    ServiceRegistry::instance().beginRouteScope(page.key);
    emit replaceRequested(
        page.key, page.name, spec.page, int(spec.transition), spec.durationMs, page.arguments);
    ServiceRegistry::instance().endRouteScope();
    // The old page is retired only after the new one is built, so pageRemoved is emitted when the
    // stack already shows the new page.
    retire(old, {});
    emit currentRouteChanged();
}

void Navigator::offAllNamed(const QString &name, const QVariant &arguments)
{
    const RouteSpec spec = requireRoute(name);
    dropPrepared();
    const QList<Page> old = m_stack;
    const Page page = makePage(name, arguments);
    m_stack = {page};
    ServiceRegistry::instance().beginRouteScope(page.key);
    emit replaceAllRequested(
        page.key, page.name, spec.page, int(spec.transition), spec.durationMs, page.arguments);
    ServiceRegistry::instance().endRouteScope();
    // Pages retire from the top down: a stack of A, B, C reports C, then B, then A.
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        retire(*it, {});
    emit currentRouteChanged();
}

void Navigator::pop(const QVariant &result)
{
    // The last page stays: there is nothing to go back to.
    if (m_stack.size() <= 1)
        return;
    dropPrepared();
    const Page old = m_stack.takeLast();
    emit popRequested();
    // The result travels with pageRemoved, which is what pushNamedForResult() waits for.
    retire(old, result);
    emit currentRouteChanged();
}

void Navigator::retire(const Page &page, const QVariant &result)
{
    removeScopeWhenGone(page.key);
    emit pageRemoved(page.key, result);
}

void Navigator::removeScopeWhenGone(const QString &key)
{
    // Without a view, or once the view has dropped the page item, nothing shows the page.
    const QPointer<QObject> item = m_pageItems.value(key);
    // While an attached view still holds the item, the scope stays, so the page's services outlive
    // the item that may use them. pageDisposed() or the last detachView() then removes it.
    if (m_attachedViews > 0 && item) {
        m_awaitingDisposal << key;
    } else {
        m_pageItems.remove(key);
        ServiceRegistry::instance().removeRouteScope(key);
    }
}

void Navigator::prepare(const QString &name)
{
    const RouteSpec spec = requireRoute(name);
    // The flag turns away a prepare() called from a slot while another page is being built ahead.
    if (m_attachedViews == 0 || m_buildingAhead)
        return;
    if (m_prepared && m_prepared->name == name && m_pageItems.value(m_prepared->key))
        return;
    dropPrepared();
    m_prepared = makePage(name, QVariant());
    // A slot may clear m_prepared during the emit, for instance by pushing a page, so the key is
    // held separately and compared afterwards.
    const QString key = m_prepared->key;
    m_buildingAhead = true;
    ServiceRegistry::instance().beginRouteScope(key);
    // The view must report its item before this emit returns, or the page is dropped below.
    emit prepareRequested(key, name, spec.page);
    ServiceRegistry::instance().endRouteScope();
    m_buildingAhead = false;
    // A view that built nothing leaves nothing to show.
    if (m_prepared && m_prepared->key == key && !m_pageItems.value(key))
        dropPrepared();
}

QString Navigator::preparedRoute() const
{
    return m_prepared ? m_prepared->name : QString();
}

void Navigator::preparedBuilt(const QString &key, QObject *page)
{
    // A report for a page that has since been dropped or shown is ignored.
    if (!m_prepared || m_prepared->key != key)
        return;
    watchPage(key, page);
}

void Navigator::dropPrepared()
{
    if (!m_prepared)
        return;
    // m_prepared is emptied first, so slots of preparedDropped find no prepared page and a nested
    // call returns at once.
    const QString key = std::exchange(m_prepared, std::nullopt)->key;
    removeScopeWhenGone(key);
    emit preparedDropped(key);
}

QVariantList Navigator::pages() const
{
    QVariantList list;
    for (const Page &page : m_stack) {
        QVariantMap info = routeInfo(page.name);
        info.insert(QStringLiteral("key"), page.key);
        info.insert(QStringLiteral("arguments"), page.arguments);
        list << info;
    }
    return list;
}

QVariantMap Navigator::routeInfo(const QString &name) const
{
    auto spec = route(name);
    if (!spec)
        return {};
    return {{QStringLiteral("name"), spec->name}, {QStringLiteral("page"), spec->page},
        {QStringLiteral("transition"), int(spec->transition)},
        {QStringLiteral("durationMs"), spec->durationMs},
        {QStringLiteral("freshEachVisit"), spec->freshEachVisit}};
}

void Navigator::attachView()
{
    ++m_attachedViews;
}

void Navigator::detachView()
{
    if (m_attachedViews > 0)
        --m_attachedViews;
    if (m_attachedViews > 0)
        return;
    // With the last view gone, the scopes still waiting are removed now. Pages on the stack keep
    // theirs until they retire, which then happens without waiting for an item.
    m_pageItems.clear();
    const QStringList pending = std::exchange(m_awaitingDisposal, {});
    for (const QString &key : pending)
        ServiceRegistry::instance().removeRouteScope(key);
}

void Navigator::pageDisposed(const QString &key)
{
    m_pageItems.remove(key);
    // An item can be destroyed while its page is still on the stack; the key is not waiting then,
    // and the scope stays until the page retires.
    if (m_awaitingDisposal.removeAll(key) > 0)
        ServiceRegistry::instance().removeRouteScope(key);
}

void Navigator::watchPage(const QString &key, QObject *page)
{
    if (!page)
        return;
    m_pageItems.insert(key, page);
    connect(page, &QObject::destroyed, this, [this, key] { pageDisposed(key); });
}

} // namespace platform
