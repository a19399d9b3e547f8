/*
 * Keeps one entry per type in a map and drives the life of its object. putErased or build stores
 * the instance and then runs onInit; removeErased and reset run onClose and then the deleter. The
 * innermost open route scope is noted when an instance appears, and removeRouteScope later uses it
 * to find what to remove. One counter numbers registrations and builds alike, which lets teardown
 * run newest first.
 */
#include "platform/registry/service_registry.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace platform {

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

QString ServiceRegistry::readableTypeName(const char *mangled)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with std::free. A name it
    // cannot read is returned in its mangled form.
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || !demangled)
        return QString::fromLatin1(mangled);
    QString name = QString::fromLatin1(demangled);
    std::free(demangled);
    return name;
}

void *ServiceRegistry::putErased(std::type_index type, Erased object, bool permanent)
{
    auto it = m_entries.find(type);
    if (it != m_entries.end() && !it->second.markedForReplacement) {
        // The first live instance wins: the newcomer is dropped without being started.
        destroy(object);
        // A lazy entry that has not been built yet also wins: it is built here, so the caller gets
        // its object and not the one passed in.
        return it->second.instance.object ? it->second.instance.object : build(it->second);
    }

    Entry entry;
    if (it != m_entries.end()) {
        // A removed entry that kept its builder is replaced by the new registration.
        entry.builder = std::move(it->second.builder);
        // Carrying the builder over means a later removal again leaves an entry that can be
        // rebuilt.
        entry.recreate = it->second.recreate;
    }
    entry.instance = object;
    entry.permanent = permanent;
    entry.order = ++m_counter;
    if (!permanent && !m_scopes.empty())
        entry.routeScope = m_scopes.back();
    // Stored before onInit runs, so that a lookup of this type from onInit finds the instance.
    m_entries[type] = std::move(entry);

    // onInit may look up or register other entries; map nodes stay where they are.
    if (object.lifecycle)
        object.lifecycle->onInit();
    return object.object;
}

void ServiceRegistry::lazyPutErased(
    std::type_index type, std::function<Erased()> builder, bool recreate)
{
    auto it = m_entries.find(type);
    // An unbuilt lazy entry counts as registered too. Only an entry marked by a removal is
    // overwritten, builder included.
    if (it != m_entries.end() && !it->second.markedForReplacement)
        return;
    Entry entry;
    entry.builder = std::move(builder);
    entry.recreate = recreate;
    entry.order = ++m_counter;
    m_entries[type] = std::move(entry);
}

void *ServiceRegistry::findErased(std::type_index type, const QString &name)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end()) {
        throw RegistryError(QStringLiteral("%1 is not registered: register it before looking it up")
                                .arg(name)
                                .toStdString());
    }
    Entry &entry = it->second;
    if (entry.instance.object)
        return entry.instance.object;
    if (!entry.builder) {
        throw RegistryError(QStringLiteral("%1 was removed and has no builder to make it again")
                                .arg(name)
                                .toStdString());
    }
    return build(entry);
}

bool ServiceRegistry::isRegisteredErased(std::type_index type) const
{
    auto it = m_entries.find(type);
    return it != m_entries.end() && !it->second.markedForReplacement;
}

void *ServiceRegistry::build(Entry &entry)
{
    // Stops endless recursion when builders depend on each other in a circle, such as A looking up
    // B while B looks up A.
    if (entry.building)
        throw RegistryError("A registry entry looked itself up while it was being built");
    entry.building = true;
    Erased made;
    try {
        made = entry.builder();
    } catch (...) {
        // Without this reset, a failed build would make later lookups report a circular one
        // instead of trying again.
        entry.building = false;
        throw;
    }
    entry.building = false;
    if (!made.object)
        throw RegistryError("A registry builder returned no object");
    entry.instance = made;
    entry.markedForReplacement = false;
    // Numbered after the builder has run, so an object sorts behind those its builder looked up.
    // With lazy A (1) and B (2), where A's builder finds B, B becomes 3 and A 4, and teardown
    // closes A before B.
    entry.order = ++m_counter;
    // A lazily built entry belongs to the route that first needed it.
    entry.routeScope = (!entry.permanent && !m_scopes.empty()) ? m_scopes.back() : QString();
    if (made.lifecycle)
        made.lifecycle->onInit();
    return made.object;
}

bool ServiceRegistry::removeErased(std::type_index type, bool force)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        return false;
    if (it->second.permanent && !force)
        return false;

    // A copy, because onClose may erase the entry; the pointer and deleter must outlive it.
    Erased instance = it->second.instance;
    if (instance.lifecycle)
        instance.lifecycle->onClose();

    // onClose may have changed the registry; look the entry up again.
    it = m_entries.find(type);
    if (it != m_entries.end()) {
        if (it->second.recreate && it->second.builder) {
            it->second.instance = {};
            it->second.markedForReplacement = true;
            it->second.routeScope.clear();
        } else {
            m_entries.erase(it);
        }
    }
    // By now the map no longer holds this pointer, so a lookup made from the destructor cannot
    // return the dying object.
    if (instance.object)
        destroy(instance);
    return true;
}

void ServiceRegistry::beginRouteScope(const QString &routeKey)
{
    m_scopes.push_back(routeKey);
}

void ServiceRegistry::endRouteScope()
{
    if (!m_scopes.empty())
        m_scopes.pop_back();
}

void ServiceRegistry::removeRouteScope(const QString &routeKey)
{
    // Entries made outside a route have an empty scope, and an empty key would match them.
    if (routeKey.isEmpty())
        return;
    // Collected first, since removeErased changes the map that is being walked.
    std::vector<std::pair<quint64, std::type_index>> owned;
    for (const auto &[type, entry] : m_entries) {
        if (!entry.permanent && entry.routeScope == routeKey && entry.instance.object)
            owned.emplace_back(entry.order, type);
    }
    std::sort(
        owned.begin(), owned.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[order, type] : owned)
        removeErased(type, false);
}

QString ServiceRegistry::routeScopeOf(std::type_index type) const
{
    auto it = m_entries.find(type);
    return it == m_entries.end() ? QString() : it->second.routeScope;
}

void ServiceRegistry::reset()
{
    std::vector<std::pair<quint64, std::type_index>> all;
    for (const auto &[type, entry] : m_entries)
        all.emplace_back(entry.order, type);
    std::sort(
        all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[order, type] : all) {
        auto it = m_entries.find(type);
        if (it == m_entries.end())
            continue;
        Erased instance = it->second.instance;
        // Unlike in removeErased, the entry leaves the map before onClose, so the object can no
        // longer find itself there. Types already removed by an earlier onClose are skipped above.
        m_entries.erase(it);
        if (instance.lifecycle)
            instance.lifecycle->onClose();
        destroy(instance);
    }
    m_entries.clear();
    m_scopes.clear();
}

int ServiceRegistry::size() const
{
    // Lazy entries that are still unbuilt count; removed ones that kept their builder do not.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
        [](const auto &e) { return !e.second.markedForReplacement; }));
}

void ServiceRegistry::destroy(Erased &object)
{
    if (object.object && object.deleter)
        object.deleter(object.object);
    object = {};
}

} // namespace platform
