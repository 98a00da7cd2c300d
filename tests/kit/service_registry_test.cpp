/*
 * Exercises a registry that hands out shared service objects by C++ type and an optional name. The
 * tests register a ready object, a maker run on first lookup or a maker run on each lookup, then
 * fetch through kit::di, which throws when there is no entry, or kit::diOrNull, which gives null.
 * They share the one registry behind instance(), so it is reset after each test and data row;
 * otherwise the next registration of the same type would be refused.
 */
#include "kit/service_registry.h"
#include "support/test_group.h"

#include <QtTest>

#include <memory>

namespace {
// The id tells which object, or which call of a maker, a lookup returned.
struct Store {
    int id = 0;
};
// Holds another service, so its maker has to look one up while it is itself being made.
struct Mailer {
    std::shared_ptr<Store> store;
};
// No test registers this type, so looking it up is bound to miss.
struct Unregistered {};
// Alpha and Beta each get their own faulty maker; one shared type could not be registered twice in
// the same test.
struct Alpha {};
struct Beta {};
} // namespace

class ServiceRegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { kit::ServiceRegistry::instance().reset(); }

    // The kind travels as an int column and is cast back in the test. The two counts separate work
    // done at registration from work done by lookups.
    void lookupsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sameInstance");
        QTest::addColumn<int>("makesBeforeLookup");
        QTest::addColumn<int>("makesAfterTwoLookups");

        QTest::newRow("singleton") << int(kit::ServiceRegistry::Kind::Singleton) << true << 0 << 0;
        // The first lookup runs the maker and the second reuses its object, so two lookups cost
        // one make.
        QTest::newRow("lazy singleton") << int(kit::ServiceRegistry::Kind::LazySingleton) << true << 0 << 1;
        // Each lookup makes a new object: two lookups, two makes, two different pointers.
        QTest::newRow("factory") << int(kit::ServiceRegistry::Kind::Factory) << false << 0 << 2;
    }

    void lookupsByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, sameInstance);
        QFETCH(int, makesBeforeLookup);
        QFETCH(int, makesAfterTwoLookups);

        auto &registry = kit::ServiceRegistry::instance();
        int makes = 0;
        // The counter is captured by reference, so the lookups must happen while this function is
        // running. It is raised before use, so the objects get ids 1, 2 and so on.
        auto make = [&makes]() { return std::make_shared<Store>(Store{++makes}); };
        switch (kit::ServiceRegistry::Kind(kind)) {
        // A ready object needs no maker, which is why its expected counts are both 0.
        case kit::ServiceRegistry::Kind::Singleton:
            registry.registerSingleton(std::make_shared<Store>());
            break;
        case kit::ServiceRegistry::Kind::LazySingleton:
            registry.registerLazySingleton<Store>(make);
            break;
        case kit::ServiceRegistry::Kind::Factory:
            registry.registerFactory<Store>(make);
            break;
        }
        // Registering alone must not run a maker, whichever kind it is.
        QCOMPARE(makes, makesBeforeLookup);

        const auto first = kit::di<Store>();
        const auto second = kit::di<Store>();
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(first == second, sameInstance);
        QCOMPARE(makes, makesAfterTwoLookups);
    }

    void singletonIsTheGivenInstance()
    {
        auto store = std::make_shared<Store>(Store{7});
        kit::ServiceRegistry::instance().registerSingleton(store);
        // Shared pointers compare by address, so an equal copy with id 7 would not pass.
        QCOMPARE(kit::di<Store>(), store);
    }

    void namedEntryIsDistinctFromUnnamed()
    {
        auto &registry = kit::ServiceRegistry::instance();
        auto plain = std::make_shared<Store>(Store{1});
        auto archive = std::make_shared<Store>(Store{2});
        registry.registerSingleton(plain);
        registry.registerSingleton(archive, QStringLiteral("archive"));

        QCOMPARE(kit::di<Store>()->id, 1);
        QCOMPARE(kit::di<Store>(QStringLiteral("archive"))->id, 2);
        // An unknown name does not fall back to the unnamed entry.
        QVERIFY(!kit::diOrNull<Store>(QStringLiteral("other")));
        QVERIFY(registry.isRegistered<Store>(QStringLiteral("archive")));
        QVERIFY(!registry.isRegistered<Store>(QStringLiteral("other")));
    }

    void missingService()
    {
        QVERIFY(!kit::diOrNull<Unregistered>());
        QVERIFY_THROWS_EXCEPTION(kit::ServiceNotRegistered, kit::di<Unregistered>());
        // With an unnamed Store present, asking for a named one still counts as not registered.
        kit::ServiceRegistry::instance().registerSingleton(std::make_shared<Store>());
        QVERIFY_THROWS_EXCEPTION(kit::ServiceNotRegistered, kit::di<Store>(QStringLiteral("named")));
    }

    void secondRegistrationRefused()
    {
        auto &registry = kit::ServiceRegistry::instance();
        registry.registerSingleton(std::make_shared<Store>(Store{1}));
        // The refusal holds across kinds: a factory cannot replace a singleton of the same type
        // and name, and the first entry stays usable.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 registry.registerFactory<Store>([] { return std::make_shared<Store>(); }));
        QCOMPARE(kit::di<Store>()->id, 1);
    }

    void lazyMakerMayLookUpOthers()
    {
        auto &registry = kit::ServiceRegistry::instance();
        // Mailer is registered before the Store it needs. That works because its maker runs at the
        // first lookup, by which time Store is there too.
        registry.registerLazySingleton<Mailer>(
            [] { return std::make_shared<Mailer>(Mailer{kit::di<Store>()}); });
        registry.registerLazySingleton<Store>([] { return std::make_shared<Store>(Store{9}); });
        const auto mailer = kit::di<Mailer>();
        // The nested lookup and the direct one must give the same lazily made Store.
        QCOMPARE(mailer->store, kit::di<Store>());
        QCOMPARE(mailer->store->id, 9);
    }

    void faultyMakersFailClearly()
    {
        auto &registry = kit::ServiceRegistry::instance();
        registry.registerLazySingleton<Alpha>([]() -> std::shared_ptr<Alpha> { return nullptr; });
        // Registered, so not "not registered": the maker is at fault.
        try {
            // ServiceNotRegistered is caught ahead of logic_error, so it is told apart even if it
            // is a kind of logic_error.
            kit::di<Alpha>();
            QFAIL("a maker that gives nothing must fail");
        } catch (const kit::ServiceNotRegistered &) {
            QFAIL("reported as not registered");
        } catch (const std::logic_error &) {
        }
        // This maker asks for the service it is making. The lookup must end in a logic_error, not
        // recurse without end.
        registry.registerLazySingleton<Beta>([] {
            kit::di<Beta>();
            return std::make_shared<Beta>();
        });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, kit::di<Beta>());
    }

    void registrationOrderIsRecorded()
    {
        auto &registry = kit::ServiceRegistry::instance();
        registry.registerLazySingleton<Mailer>([] { return std::make_shared<Mailer>(); });
        registry.registerSingleton(std::make_shared<Store>());
        registry.registerFactory<Store>([] { return std::make_shared<Store>(); }, QStringLiteral("fresh"));

        // Entries come back in the order of the calls, not by type or name. The unnamed Store and
        // the one named "fresh" are separate entries.
        const auto &order = registry.registrations();
        QCOMPARE(order.size(), size_t(3));
        QVERIFY(order[0].type == typeid(Mailer));
        QVERIFY(order[0].kind == kit::ServiceRegistry::Kind::LazySingleton);
        QVERIFY(order[1].type == typeid(Store));
        QVERIFY(order[1].name.isEmpty());
        QVERIFY(order[2].type == typeid(Store));
        QCOMPARE(order[2].name, QStringLiteral("fresh"));
        QVERIFY(order[2].kind == kit::ServiceRegistry::Kind::Factory);
    }

    void resetForgetsEverything()
    {
        auto &registry = kit::ServiceRegistry::instance();
        registry.registerSingleton(std::make_shared<Store>());
        registry.reset();
        QVERIFY(!kit::diOrNull<Store>());
        QVERIFY(registry.registrations().empty());
        registry.registerSingleton(std::make_shared<Store>()); // may register again
        QVERIFY(kit::diOrNull<Store>());
    }
};

RZ_TEST_CLASS(ServiceRegistryTest)
#include "service_registry_test.moc"
