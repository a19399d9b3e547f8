#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace platform {

// Controllers and services that want to know when the registry starts or drops them.
// onInit runs once, right after the instance is registered (or first built, for lazy
// entries); it must not block: asynchronous start work is started, not awaited.
class Lifecycle
{
public:
    virtual ~Lifecycle() = default;
    virtual void onInit() { }
    virtual void onClose() { }
};

class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Type-keyed registry of the application's services and controllers.
//
// The first live instance of a type wins: registering a type that is already registered
// returns the instance in place and drops the new object without starting it. Lazy entries
// are built (and started) at their first lookup; with `recreate` they are built again after
// a removal. Entries that are not permanent belong to the route during whose building they
// were registered and are removed with it.
class ServiceRegistry
{
public:
    static ServiceRegistry &instance();

    template<class T>
    T *put(std::unique_ptr<T> object, bool permanent = false)
    {
        return static_cast<T *>(putErased(typeid(T), erase(std::move(object)), permanent));
    }

    template<class T>
    void lazyPut(std::function<std::unique_ptr<T>()> builder, bool recreate = false)
    {
        lazyPutErased(
            typeid(T), [builder = std::move(builder)] { return erase(builder()); }, recreate);
    }

    template<class T>
    QCoro::Task<T *> putAsync(
        std::function<QCoro::Task<std::unique_ptr<T>>()> builder, bool permanent = false)
    {
        auto building = builder();
        auto object = co_await building;
        co_return put<T>(std::move(object), permanent);
    }

    // Throws RegistryError when the type has no entry.
    template<class T>
    T *find()
    {
        return static_cast<T *>(findErased(typeid(T), typeName<T>()));
    }

    // The registered instance (built now for a lazy entry), or null when the type has none.
    template<class T>
    T *tryFind()
    {
        return isRegistered<T>() ? find<T>() : nullptr;
    }

    template<class T>
    bool isRegistered() const
    {
        return isRegisteredErased(typeid(T));
    }

    // Removes the entry (running onClose on a live instance). Permanent entries are only
    // removed with force. Entries registered with `recreate` keep their builder.
    template<class T>
    bool remove(bool force = false)
    {
        return removeErased(typeid(T), force);
    }

    // Route scopes: registrations made while a route is being built belong to it.
    void beginRouteScope(const QString &routeKey);
    void endRouteScope();
    void removeRouteScope(const QString &routeKey);

    // The route whose scope owns the type's entry (empty for none); for tests and diagnostics.
    template<class T>
    QString routeScopeOf() const
    {
        return routeScopeOf(typeid(T));
    }

    // Drops every entry, permanent ones included, in reverse order of registration.
    void reset();

    int size() const;

private:
    struct Erased
    {
        void *object = nullptr;
        Lifecycle *lifecycle = nullptr;
        std::function<void(void *)> deleter;
    };

    template<class T>
    static Erased erase(std::unique_ptr<T> object)
    {
        Erased e;
        if (!object)
            return e;
        if constexpr (std::is_base_of_v<Lifecycle, T>)
            e.lifecycle = static_cast<Lifecycle *>(object.get());
        e.object = object.release();
        e.deleter = [](void *p) {
            delete static_cast<T *>(p);
        };
        return e;
    }

    template<class T>
    static QString typeName()
    {
        return readableTypeName(typeid(T).name());
    }
    static QString readableTypeName(const char *mangled);

    struct Entry
    {
        std::function<Erased()> builder;
        Erased instance;
        bool permanent = false;
        bool recreate = false;
        bool markedForReplacement = false;
        bool building = false;
        QString routeScope;
        quint64 order = 0;
    };

    void *putErased(std::type_index type, Erased object, bool permanent);
    void lazyPutErased(std::type_index type, std::function<Erased()> builder, bool recreate);
    void *findErased(std::type_index type, const QString &name);
    bool isRegisteredErased(std::type_index type) const;
    bool removeErased(std::type_index type, bool force);
    QString routeScopeOf(std::type_index type) const;
    void *build(Entry &entry);
    static void destroy(Erased &object);

    std::map<std::type_index, Entry> m_entries;
    std::vector<QString> m_scopes;
    quint64 m_counter = 0;
};

} // namespace platform
