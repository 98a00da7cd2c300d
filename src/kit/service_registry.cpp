#include "kit/service_registry.h"

namespace kit {

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::reset()
{
    // Values may look up others while being destroyed: release them outside the map, the
    // last registered first (those made later may use those made before).
    auto entries = std::move(entries_);
    auto order = std::move(order_);
    entries_.clear();
    order_.clear();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto found = entries.find({it->type, it->name});
        if (found == entries.end())
            continue;
        auto value = std::move(found->second.value);
        auto make = std::move(found->second.make);
        entries.erase(found);
        value.reset();
        make = nullptr;
    }
    entries.clear();
}

void ServiceRegistry::add(const std::type_info &type, const QString &name, Kind kind, Maker make,
                          std::shared_ptr<void> value)
{
    std::pair<std::type_index, QString> key{std::type_index(type), name};
    if (entries_.count(key))
        throw std::logic_error(std::string("service registered twice: ") + type.name());
    entries_.emplace(key, Entry{kind, std::move(make), std::move(value)});
    order_.push_back({std::type_index(type), name, kind});
}

std::shared_ptr<void> ServiceRegistry::lookup(const std::type_info &type, const QString &name)
{
    auto it = entries_.find({std::type_index(type), name});
    if (it == entries_.end())
        return {};
    Entry &entry = it->second;
    switch (entry.kind) {
    case Kind::Singleton:
        return entry.value;
    case Kind::Factory:
        return entry.make();
    case Kind::LazySingleton:
        if (!entry.value) {
            if (entry.building)
                throw std::logic_error(std::string("service looks itself up while being made: ")
                                       + type.name());
            // The maker may look up other services, which may insert into the map; the
            // entry itself stays put (std::map nodes are stable).
            entry.building = true;
            try {
                auto made = entry.make();
                entry.value = std::move(made);
            } catch (...) {
                entry.building = false;
                throw;
            }
            entry.building = false;
        }
        return entry.value;
    }
    return {};
}

} // namespace kit
