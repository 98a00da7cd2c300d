// The process-wide service registry: singletons, lazy singletons and factories keyed
// by type and an optional instance name.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace kit {

class ServiceNotRegistered : public std::logic_error {
public:
    explicit ServiceNotRegistered(const std::string &what) : std::logic_error(what) {}
};

class ServiceRegistry {
public:
    enum class Kind { Singleton, LazySingleton, Factory };

    struct Registration {
        std::type_index type;
        QString name;
        Kind kind;
    };

    static ServiceRegistry &instance();

    template<class T>
    void registerSingleton(std::shared_ptr<T> value, const QString &name = {})
    {
        auto held = std::static_pointer_cast<void>(std::move(value));
        add(typeid(T), name, Kind::Singleton, {}, held);
    }

    template<class T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> make, const QString &name = {})
    {
        add(typeid(T), name, Kind::LazySingleton, erase(std::move(make)), {});
    }

    template<class T>
    void registerFactory(std::function<std::shared_ptr<T>()> make, const QString &name = {})
    {
        add(typeid(T), name, Kind::Factory, erase(std::move(make)), {});
    }

    // The instance of T; fails with ServiceNotRegistered when T (with that name) is unknown.
    template<class T>
    std::shared_ptr<T> get(const QString &name = {})
    {
        auto value = lookup(typeid(T), name);
        if (!value && isRegistered<T>(name))
            throw std::logic_error(std::string("service maker gave nothing: ") + typeid(T).name());
        if (!value)
            throw ServiceNotRegistered(std::string("service not registered: ") + typeid(T).name()
                                       + (name.isEmpty() ? "" : " named " + name.toStdString()));
        return std::static_pointer_cast<T>(value);
    }

    template<class T>
    std::shared_ptr<T> getOrNull(const QString &name = {})
    {
        return std::static_pointer_cast<T>(lookup(typeid(T), name));
    }

    template<class T>
    bool isRegistered(const QString &name = {}) const
    {
        return entries_.count({std::type_index(typeid(T)), name}) > 0;
    }

    // Registrations in the order they were made.
    const std::vector<Registration> &registrations() const { return order_; }

    // Empties the registry, releasing the last registered first. The program does this once,
    // before its application object goes; tests do it between cases.
    void reset();

private:
    using Maker = std::function<std::shared_ptr<void>()>;
    struct Entry {
        Kind kind;
        Maker make;
        std::shared_ptr<void> value;
        bool building = false; // a lazy maker that looks itself up would recurse forever
    };

    template<class T>
    static Maker erase(std::function<std::shared_ptr<T>()> make)
    {
        return [make = std::move(make)]() -> std::shared_ptr<void> { return make(); };
    }

    void add(const std::type_info &type, const QString &name, Kind kind, Maker make,
             std::shared_ptr<void> value);
    std::shared_ptr<void> lookup(const std::type_info &type, const QString &name);

    std::map<std::pair<std::type_index, QString>, Entry> entries_;
    std::vector<Registration> order_;
};

template<class T>
std::shared_ptr<T> di(const QString &name = {})
{
    return ServiceRegistry::instance().get<T>(name);
}

template<class T>
std::shared_ptr<T> diOrNull(const QString &name = {})
{
    return ServiceRegistry::instance().getOrNull<T>(name);
}

// For views that work without a service: one missing from the registry, or one whose
// construction fails, leaves the view without it instead of failing the view.
template<class T>
std::shared_ptr<T> diIfBuildable(const QString &name = {})
{
    try {
        return diOrNull<T>(name);
    } catch (...) {
        return nullptr;
    }
}

} // namespace kit
