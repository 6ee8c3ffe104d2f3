// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "registry/KivLoaderLayer.h"
#include "registry/KivSystemLoaderLayer.h"
#include "ObjBase.h"
#include "registry/KivComponentRegistry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const QString libraryFolder = QStringLiteral(KIV_REGISTRY_LIBDIR);
// Both macros must expand to string literals, because QStringLiteral adds a prefix to its argument
// while compiling.
const QString plantedModule = QStringLiteral(KIV_PLANTED_MODULE);
// The name under which the planted module registers its factory. It is spelled with .dll, although
// the file on disk is libkivregistryplanted.so.
const std::wstring plantedComponent = L"kivregistryplanted.dll@Test.Planted";

const QString withTextTail = QStringLiteral("\nPlease try again later or reinstall the product");

// Builds the expected text of the variant without a system message. The code is a signed int, so a
// large unsigned code has to be given as its negative value. For "x.dll" and 2 the first line is
// "Tesmar could not load x.dll (Error code: 2)." and the tail follows on a line of its own.
QString loadErrorWithCode(const QString &library, int code)
{
    return QStringLiteral("Tesmar could not load %1 (Error code: %2).").arg(library).arg(code) + withTextTail;
}

// try_lock from the thread that holds the lock would be undefined, so ask
// from another one.
bool lockIsFree(std::mutex &lock)
{
    // A plain bool is enough: join() returns after the thread has ended, so the write is finished
    // and visible before the read. The answer describes one moment, which suffices while no other
    // thread uses the lock.
    bool free = false;
    std::thread([&lock, &free] {
        if (lock.try_lock()) {
            free = true;
            lock.unlock();
        }
    }).join();
    return free;
}

bool isLoaded(const QString &path)
{
    // RTLD_NOLOAD gives a handle only for a file that is already loaded, so asking does not load
    // the module or run its initialisers. The handle still adds a reference, which dlclose() gives
    // back; without that the question itself would keep the library loaded.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// Whether LD_LIBRARY_PATH holds an empty or relative entry, which the dynamic
// loader reads against the current working directory.
bool searchPathReachesWorkingDirectory()
{
    if (!qEnvironmentVariableIsSet("LD_LIBRARY_PATH"))
        return false;
    // Splitting keeps empty parts: "/a::/b" gives "/a", "" and "/b", and the middle one makes the
    // answer true. A variable that is set but empty gives one empty part and so counts as well.
    const QList<QByteArray> entries = qgetenv("LD_LIBRARY_PATH").split(':');
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const QByteArray &entry) { return !entry.startsWith('/'); });
}

// Asks for the map entry itself, so it is also true for an entry whose instance has already gone.
// That is how the tests see that a release erased the entry and did not just let it expire.
bool hasInstanceEntry(Framework::ObjBase &registry, const std::wstring &name)
{
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.instances.count(name) != 0;
}

// Null means either no entry or an expired one; hasInstanceEntry() tells the two apart.
void *instanceEntry(Framework::ObjBase &registry, const std::wstring &name)
{
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto entry = registry.instances.find(name);
    // The temporary shared_ptr from lock() dies while the guard is still held. The caller must
    // therefore hold an owner of its own, or this would be the last one and destroy would run
    // under the registry's lock.
    return entry == registry.instances.end() ? nullptr : entry->second.lock().get();
}

// Looks at the key alone and says nothing about whether the factory's two functions are set.
bool hasFactory(Framework::ObjBase &registry, const std::wstring &name)
{
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.factories.count(name) != 0;
}

struct TestComponent
{
    // The number of the create call that made the object. A new object may get the address of a
    // deleted one, so the serial is what shows that it really is new.
    int serial;
};

// A factory that counts what it makes and disposes of, and checks that the
// registry's lock is free whenever it runs.
class CountingFactory
{
public:
    // Both functions capture this, so the object must stay where it is and outlive the instances
    // made through it. The tests declare it before their shared_ptrs, which are then destroyed
    // first.
    explicit CountingFactory(Framework::ObjBase &registry)
        : m_registry(registry)
        , factory(std::make_shared<Framework::ComponentFactory>())
    {
        factory->create = [this]() -> void * {
            // Joined with the earlier result, so one call made under the lock leaves the flag
            // false for good.
            lockFreeInCreate = lockFreeInCreate && lockIsFree(m_registry.lock);
            // Counted before the hooks run, so creates is the number of attempts, including those
            // that throw or return null. It also fixes the serial early: an outer call keeps 1
            // even if a nested one takes 2 before it finishes.
            const int serial = ++creates;
            if (duringCreate)
                duringCreate();
            if (throwInCreate)
                throwInCreate();
            if (makesNothing)
                return nullptr;
            // Reached when no hook threw and makesNothing is off, so created lists just the real
            // objects and can be shorter than creates.
            auto *component = new TestComponent{serial};
            created.push_back(component);
            return component;
        };
        factory->destroy = [this](void *instance) {
            lockFreeInDestroy = lockFreeInDestroy && lockIsFree(m_registry.lock);
            // Noted before the delete. Afterwards the entry is a bare address to compare with and
            // must not be dereferenced.
            destroyed.push_back(instance);
            delete static_cast<TestComponent *>(instance);
            // Thrown after the object is deleted, so a test of a throwing destroy does not leak
            // the component.
            if (throwInDestroy)
                throwInDestroy();
        };
    }

    Framework::ObjBase &m_registry;
    // Shared with the registry once registered. A test can reset this reference to see who else
    // keeps the factory alive.
    std::shared_ptr<Framework::ComponentFactory> factory;
    // Runs inside create before the other hooks, so a test can slip a second request into the
    // first one.
    std::function<void()> duringCreate;
    std::function<void()> throwInCreate;
    std::function<void()> throwInDestroy;
    bool makesNothing = false;
    int creates = 0;
    std::vector<void *> created;
    std::vector<void *> destroyed;
    bool lockFreeInCreate = true;
    bool lockFreeInDestroy = true;
};

// The system's loader with every call on the way recorded: the names asked
// for, the files handed to dlopen, and the boxes (which are not shown).
class RecordingLoader : public KivSystemLoaderLayer
{
public:
    // Noted before the real loader judges the name, so loads also holds names that are refused. A
    // name in loads with nothing in opened was turned down before dlopen was reached.
    ModuleHandle loadLibrary(const std::wstring &fileName) override
    {
        loads << QString::fromStdWString(fileName);
        if (watched)
            lockFreeInLoad = lockFreeInLoad && lockIsFree(watched->lock);
        return KivSystemLoaderLayer::loadLibrary(fileName);
    }

    // Does not call the base class, so a failed load shows no window and prints nothing; the text
    // is kept for comparison.
    void messageBox(const std::wstring &text, const std::wstring &caption) override
    {
        if (watched)
            lockFreeInBox = lockFreeInBox && lockIsFree(watched->lock);
        boxes << QString::fromStdWString(text);
        captions << QString::fromStdWString(caption);
    }

    void warning(const std::wstring &text) override { warnings << QString::fromStdWString(text); }

    // Not owned, and optional. While it is null the two lock flags simply stay true, so they mean
    // something only in tests that set it.
    Framework::ObjBase *watched = nullptr;
    QStringList loads;
    QStringList opened;
    QStringList boxes;
    QStringList captions;
    QStringList warnings;
    bool lockFreeInLoad = true;
    bool lockFreeInBox = true;

protected:
    ModuleHandle openLibraryFile(const NativePath &path) override
    {
        // The explicit size keeps the whole path, even past a zero byte. It is logged before the
        // attempt, so a file that fails to open is listed too.
        opened << QFile::decodeName(QByteArray(path.c_str(), int(path.size())));
        return KivSystemLoaderLayer::openLibraryFile(path);
    }
};

// A loader that does what the test says, and logs the order of the calls.
class ScriptedLoader : public KivLoaderLayer
{
public:
    ModuleHandle loadLibrary(const std::wstring &fileName) override
    {
        calls << QStringLiteral("loadLibrary ") + QString::fromStdWString(fileName);
        // Runs before the call returns, just as a library's static initialisers finish before
        // dlopen does. A factory registered here is there for the lookup that follows the load.
        if (onLoad)
            onLoad();
        // The object's own address serves as a handle that is not null; no library stands behind
        // it.
        return loads ? this : nullptr;
    }

    std::uint32_t lastError() override
    {
        calls << QStringLiteral("lastError");
        return code;
    }

    wchar_t *formatMessage(std::uint32_t forCode) override
    {
        calls << QStringLiteral("formatMessage ") + QString::number(forCode);
        // A null QString means that there is no system text, whereas an empty but non-null one
        // gives a buffer holding just the terminator. The error box has a different wording for
        // each.
        if (systemText.isNull())
            return nullptr;
        const std::wstring text = systemText.toStdWString();
        // One element more than the text for the terminator: "Bad image." has 10 characters and
        // takes 11. The caller owns the buffer until it passes it to freeMessage().
        auto *buffer = new wchar_t[text.size() + 1];
        std::wmemcpy(buffer, text.c_str(), text.size() + 1);
        handedOut.push_back(buffer);
        return buffer;
    }

    void freeMessage(wchar_t *text) override
    {
        calls << QStringLiteral("freeMessage");
        // The address is noted before the delete[], which matches the new[] in formatMessage(). If
        // freed equals handedOut, the buffers came back once each and in the same order.
        freed.push_back(text);
        delete[] text;
    }

    void messageBox(const std::wstring &text, const std::wstring &caption) override
    {
        calls << QStringLiteral("messageBox");
        boxes << QString::fromStdWString(text);
        captions << QString::fromStdWString(caption);
    }

    void warning(const std::wstring &text) override
    {
        calls << QStringLiteral("warning");
        warnings << QString::fromStdWString(text);
    }

    // Loading fails unless a test says otherwise.
    bool loads = false;
    std::uint32_t code = 0;
    QString systemText;
    std::function<void()> onLoad;
    QStringList calls;
    QStringList boxes;
    QStringList captions;
    QStringList warnings;
    std::vector<wchar_t *> handedOut;
    std::vector<wchar_t *> freed;
};

// Installs a loader for the length of a scope and then puts back the one before it. Declare it
// after the loader, so that the loader is still alive when it is taken out, and let nested scopes
// end in reverse order.
class LoaderScope
{
public:
    explicit LoaderScope(KivLoaderLayer *layer)
        : m_previous(KivLoaderLayer::setCurrent(layer))
    {
    }
    ~LoaderScope() { KivLoaderLayer::setCurrent(m_previous); }

private:
    KivLoaderLayer *m_previous;
};

// The working directory belongs to the whole process, so it has to be put back even when a check
// returns early from the slot; the destructor sees to that.
class WorkingDirectoryScope
{
public:
    explicit WorkingDirectoryScope(const QString &path)
        : m_previous(QDir::currentPath())
    {
        // The result is not looked at here, so the user of the class has to check that the change
        // took effect.
        QDir::setCurrent(path);
    }
    ~WorkingDirectoryScope() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

} // namespace

// Qt Test runs the slots in the order declared here and calls a slot named with _data first to
// fill the rows for its partner.
class tst_KivRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void getObjBaseIsOneLiveRegistry();
    void registerFactoryRefusesIncompleteOrDuplicate();

    void liveInstanceIsShared();
    void releaseRemovesEntryAndDestroysOnce();
    void instanceKeepsItsFactoryAlive();
    void requestDuringCreateLaterStoreWins();
    void createThatMakesNothingGivesNothing();
    void factoryWithoutFunctionsGivesNothing();
    void throwingCreateGivesNothing_data();
    void throwingCreateGivesNothing();
    void throwingDestroyIsContained();

    void nameWithoutAtLoadsNothing();
    void registeredNameWithoutAtNeedsNoLoad();
    void atFirstGivesEmptyLibraryName();
    void loadRegistersFactory();
    void failedLoadStepOrder();
    void libraryWithoutFactoryGivesNothing_data();
    void libraryWithoutFactoryGivesNothing();
    void pathNamesNeverReachTheLoader_data();
    void pathNamesNeverReachTheLoader();
    void moduleInWorkingDirectoryIsNotLoaded_data();
    void moduleInWorkingDirectoryIsNotLoaded();
    // Keep this after the two slots above it: it leaves the planted module loaded and registered,
    // and they check that it is neither.
    void plantedModuleRegistersWhenLoaded();

    void loadErrorText_data();
    void loadErrorText();
    void longLoadErrorTextIsCut_data();
    void longLoadErrorTextIsCut();

    void systemLayerMapsLibraryNames_data();
    void systemLayerMapsLibraryNames();
    void systemLayerReportsFailedLoadPerThread();
    void formatBoundedCutsAndTerminates();
    void systemLayerWarnsThroughQt();
    void messageBoxWithoutWidgetApplicationDoesNotAbort();
};

void tst_KivRegistry::getObjBaseIsOneLiveRegistry()
{
    const std::shared_ptr<Framework::ObjBase> first = Framework::GetObjBase();
    QVERIFY(first);
    QCOMPARE(Framework::GetObjBase().get(), first.get());

    // Registered in the process-wide registry, which outlives this local object, so its entry has
    // to be gone before the slot ends.
    CountingFactory counting(*first);
    const std::wstring name = L"Test.GlobalRegistry";
    QVERIFY(first->RegisterFactory(name, counting.factory));
    QVERIFY(hasFactory(*Framework::GetObjBase(), name));
    // Taken after the last hasFactory() call, which locks the same mutex and would otherwise
    // block. Erasing here keeps functions with a dangling this out of the global registry.
    std::lock_guard<std::mutex> guard(first->lock);
    first->factories.erase(name);
}

void tst_KivRegistry::registerFactoryRefusesIncompleteOrDuplicate()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    const std::wstring name = L"test.dll@Test.Counter";

    QVERIFY(!registry.RegisterFactory(name, nullptr));
    // Copies the two functions into a separate object, so clearing one of them leaves the counting
    // factory complete for the registration further down.
    auto noCreate = std::make_shared<Framework::ComponentFactory>(*counting.factory);
    noCreate->create = nullptr;
    QVERIFY(!registry.RegisterFactory(name, noCreate));
    auto noDestroy = std::make_shared<Framework::ComponentFactory>(*counting.factory);
    noDestroy->destroy = nullptr;
    QVERIFY(!registry.RegisterFactory(name, noDestroy));
    QVERIFY(!hasFactory(registry, name));

    QVERIFY(registry.RegisterFactory(name, counting.factory));
    // A different factory object with equal functions is refused too: the name decides, and the
    // first registration stays in force.
    QVERIFY(!registry.RegisterFactory(name, std::make_shared<Framework::ComponentFactory>(*counting.factory)));
    QCOMPARE(registry.factories.at(name).get(), counting.factory.get());
}

void tst_KivRegistry::liveInstanceIsShared()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    RecordingLoader loader;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    // The first request runs create; the second finds the entry and shares its owner, so creates
    // stays at 1.
    std::shared_ptr<TestComponent> first = components.GetComponent<TestComponent>(name);
    std::shared_ptr<TestComponent> second = components.GetComponent<TestComponent>(name);

    QVERIFY(first);
    QCOMPARE(second.get(), first.get());
    QCOMPARE(counting.creates, 1);
    // The pointer handed out is the very one that create returned, not a copy or a wrapper.
    QCOMPARE(static_cast<void *>(first.get()), counting.created.at(0));
    QCOMPARE(first->serial, 1);
    QCOMPARE(instanceEntry(registry, name), static_cast<void *>(first.get()));
    QVERIFY(counting.lockFreeInCreate);
    // With a factory registered, the library part of the name is not used at all.
    QVERIFY(loader.loads.isEmpty());
    QVERIFY(counting.destroyed.empty());
}

void tst_KivRegistry::releaseRemovesEntryAndDestroysOnce()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    KivComponentRegistry components(registry);

    std::shared_ptr<TestComponent> instance = components.GetComponent<TestComponent>(name);
    std::shared_ptr<TestComponent> copy = components.GetComponent<TestComponent>(name);
    void *const pointer = instance.get();

    // Both pointers share one owner count, although they come from separate requests. Dropping one
    // leaves the count at 1, so neither destroy nor the removal of the entry may happen yet.
    copy.reset();
    QVERIFY(counting.destroyed.empty());
    QCOMPARE(instanceEntry(registry, name), pointer);

    instance.reset();
    QCOMPARE(counting.destroyed, std::vector<void *>{pointer});
    QVERIFY(!hasInstanceEntry(registry, name));
    // The release has to change the map under the lock and then call destroy without it; a
    // component whose destructor asks the registry for something would otherwise block.
    QVERIFY(counting.lockFreeInDestroy);

    std::shared_ptr<TestComponent> fresh = components.GetComponent<TestComponent>(name);
    QVERIFY(fresh);
    QCOMPARE(counting.creates, 2);
    // The serial shows a second create even if the new object got the old address.
    QCOMPARE(fresh->serial, 2);
    QCOMPARE(instanceEntry(registry, name), static_cast<void *>(fresh.get()));
    fresh.reset();
    QCOMPARE(counting.destroyed.size(), std::size_t(2));
}

void tst_KivRegistry::instanceKeepsItsFactoryAlive()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    KivComponentRegistry components(registry);

    std::shared_ptr<TestComponent> instance = components.GetComponent<TestComponent>(name);
    // A weak reference watches the factory without keeping it alive. Once the local and the
    // registry's references are dropped below, only the instance can still hold it.
    const std::weak_ptr<Framework::ComponentFactory> factory = counting.factory;
    counting.factory.reset();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.factories.clear();
    }
    // The instance needs the factory's destroy function later, so it must hold the factory itself
    // and not look it up by name on release.
    QVERIFY(!factory.expired());

    instance.reset();
    QCOMPARE(counting.destroyed.size(), std::size_t(1));
    // With the instance gone, its reference to the factory has to go too, or the factory would
    // leak.
    QVERIFY(factory.expired());
}

void tst_KivRegistry::requestDuringCreateLaterStoreWins()
{
    // Two requests that both find no live instance, interleaved as two
    // threads could do it: the second runs while the first one's create does.
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    KivComponentRegistry components(registry);

    std::shared_ptr<TestComponent> inner;
    bool nested = false;
    // The inner request calls create as well and comes back here; nested stops it from asking a
    // third time. Order: the outer create takes serial 1, the inner one takes 2 and is stored,
    // then the outer one is stored over it.
    counting.duringCreate = [&] {
        if (nested)
            return;
        nested = true;
        inner = components.GetComponent<TestComponent>(name);
    };

    // This gets through only because create runs without the lock. If the lock were held, the
    // inner request on the same thread would try to take it again.
    std::shared_ptr<TestComponent> outer = components.GetComponent<TestComponent>(name);
    QVERIFY(inner);
    QVERIFY(outer);
    QVERIFY(inner != outer);
    QCOMPARE(counting.creates, 2);
    QVERIFY(counting.lockFreeInCreate);
    QCOMPARE(instanceEntry(registry, name), static_cast<void *>(outer.get()));
    // A later request gets the outer instance, the last one stored, and leaves creates at 2.
    QCOMPARE(components.GetComponent<TestComponent>(name).get(), outer.get());
    QCOMPARE(counting.creates, 2);

    // Each release removes the name's entry, whatever it holds by then.
    void *const innerPointer = inner.get();
    // The inner instance is no longer the one stored, yet its release still erases the entry that
    // points to the outer one.
    inner.reset();
    QCOMPARE(counting.destroyed, std::vector<void *>{innerPointer});
    QVERIFY(!hasInstanceEntry(registry, name));

    // The outer instance is still alive, but with its entry gone the request cannot find it and
    // makes a third.
    std::shared_ptr<TestComponent> third = components.GetComponent<TestComponent>(name);
    QCOMPARE(counting.creates, 3);
    QCOMPARE(instanceEntry(registry, name), static_cast<void *>(third.get()));

    // The same again: releasing the outer instance takes the entry of the third, which is still in
    // use. Each of the three is nevertheless destroyed once.
    outer.reset();
    QVERIFY(!hasInstanceEntry(registry, name));
    third.reset();
    QCOMPARE(counting.destroyed.size(), std::size_t(3));
    QVERIFY(counting.lockFreeInDestroy);
}

void tst_KivRegistry::createThatMakesNothingGivesNothing()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    counting.makesNothing = true;
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    KivComponentRegistry components(registry);

    // A null from create must end the request before anything is stored. An owner made for it
    // would leave an entry and could later pass null to destroy.
    QVERIFY(!components.GetComponent<TestComponent>(name));
    QVERIFY(!hasInstanceEntry(registry, name));
    QVERIFY(!components.GetComponent<TestComponent>(name));
    // The empty result is not remembered, so the second request calls create again.
    QCOMPARE(counting.creates, 2);
    QVERIFY(counting.destroyed.empty());
}

void tst_KivRegistry::factoryWithoutFunctionsGivesNothing()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    auto noDestroy = std::make_shared<Framework::ComponentFactory>(*counting.factory);
    noDestroy->destroy = nullptr;
    auto noCreate = std::make_shared<Framework::ComponentFactory>();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        // Written straight into the map because RegisterFactory() refuses such factories.
        // GetComponent() has to check the functions for itself.
        registry.factories[L"Test.NoDestroy"] = noDestroy;
        registry.factories[L"Test.NoCreate"] = noCreate;
    }
    KivComponentRegistry components(registry);

    QVERIFY(!components.GetComponent<TestComponent>(L"Test.NoDestroy"));
    QVERIFY(!components.GetComponent<TestComponent>(L"Test.NoCreate"));
    // The first factory does have a working create, so a count of 0 shows that the missing destroy
    // is noticed before create is called. Otherwise an object would exist that nobody could
    // dispose of.
    QCOMPARE(counting.creates, 0);
    QVERIFY(registry.instances.empty());
}

void tst_KivRegistry::throwingCreateGivesNothing_data()
{
    // The column names are what QFETCH looks up, so they have to match the variables in the slot,
    // type included.
    QTest::addColumn<bool>("standardException");
    QTest::addColumn<QString>("warning");

    QTest::newRow("a std::exception, its text in the warning")
        << true << QStringLiteral("Component test.dll@Test.Counter: create threw (no helper today); no component");
    QTest::newRow("anything else")
        << false
        << QStringLiteral("Component test.dll@Test.Counter: create threw (not a std::exception); no component");
}

void tst_KivRegistry::throwingCreateGivesNothing()
{
    QFETCH(bool, standardException);
    QFETCH(QString, warning);

    Framework::ObjBase registry;
    CountingFactory counting(registry);
    counting.throwInCreate = [standardException] {
        if (standardException)
            throw std::runtime_error("no helper today");
        // An int has no what(), so this passes a handler for std::exception and needs one that
        // catches anything.
        throw 42;
    };
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    ScriptedLoader loader;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    QVERIFY(!components.GetComponent<TestComponent>(name));
    // The exception stops inside GetComponent(): the caller sees a null pointer, and the reason
    // goes to the loader's warning.
    QCOMPARE(loader.warnings, QStringList{warning});
    // No box and no load: the factory was there, the component failed.
    QCOMPARE(loader.calls, QStringList{QStringLiteral("warning")});
    QVERIFY(!hasInstanceEntry(registry, name));
    // An exception that left the lock held would block the next request for good.
    QVERIFY(lockIsFree(registry.lock));

    // Nothing is remembered of the failure; once create works, so does the request.
    QVERIFY(!components.GetComponent<TestComponent>(name));
    QCOMPARE(counting.creates, 2);
    counting.throwInCreate = nullptr;
    QVERIFY(components.GetComponent<TestComponent>(name));
    QCOMPARE(counting.creates, 3);
    // Two failed requests gave two warnings; the third, which worked, added none.
    QCOMPARE(loader.warnings.size(), 2);
}

void tst_KivRegistry::throwingDestroyIsContained()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    // Runs when the last owner lets go. shared_ptr::reset() is noexcept, so an exception that got
    // out of the deleter would end the process.
    counting.throwInDestroy = [] { throw std::logic_error("destroyed twice"); };
    const std::wstring name = L"test.dll@Test.Counter";
    QVERIFY(registry.RegisterFactory(name, counting.factory));
    ScriptedLoader loader;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    std::shared_ptr<TestComponent> instance = components.GetComponent<TestComponent>(name);
    QVERIFY(instance);
    void *const pointer = instance.get();
    instance.reset();
    QCOMPARE(counting.destroyed, std::vector<void *>{pointer});
    QCOMPARE(loader.warnings,
             QStringList{QStringLiteral(
                 "Component test.dll@Test.Counter: destroy threw (destroyed twice); the instance is left as it is")});
    // The entry goes even though destroy threw; otherwise the failure would leave the name
    // occupied.
    QVERIFY(!hasInstanceEntry(registry, name));
    QVERIFY(lockIsFree(registry.lock));

    // The name is free for a fresh instance.
    QVERIFY(components.GetComponent<TestComponent>(name));
    QCOMPARE(counting.creates, 2);
}

void tst_KivRegistry::nameWithoutAtLoadsNothing()
{
    Framework::ObjBase registry;
    RecordingLoader loader;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    // The name matches a library that exists, but without an @ there is no library part, so no
    // load is tried. No box appears either, as nothing failed to load.
    QVERIFY(!components.GetComponent<TestComponent>(L"kivregistryempty.dll"));
    QVERIFY(!components.FindFactory(L"Test.NoLibrary"));
    QVERIFY(loader.loads.isEmpty());
    QVERIFY(loader.boxes.isEmpty());
    QVERIFY(registry.instances.empty());
}

void tst_KivRegistry::registeredNameWithoutAtNeedsNoLoad()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    QVERIFY(registry.RegisterFactory(L"Test.Plain", counting.factory));
    RecordingLoader loader;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    // Factories are looked up by the full name before it is searched for an @, so a plain name
    // works once it is registered.
    std::shared_ptr<TestComponent> instance = components.GetComponent<TestComponent>(L"Test.Plain");
    QVERIFY(instance);
    QCOMPARE(components.FindFactory(L"Test.Plain").get(), counting.factory.get());
    QVERIFY(loader.loads.isEmpty());
}

void tst_KivRegistry::atFirstGivesEmptyLibraryName()
{
    Framework::ObjBase registry;
    RecordingLoader loader;
    loader.watched = &registry;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    // The part before the @ is empty, and it is passed on to the loader as it is instead of being
    // treated like a name without an @.
    QVERIFY(!components.GetComponent<TestComponent>(L"@Test.NoLibrary"));
    QCOMPARE(loader.loads, QStringList{QString()});
    // An empty name would make dlopen hand out the program itself.
    QVERIFY(loader.opened.isEmpty());
    // The wording with a code shows that the refusal comes without a system text; dlopen was not
    // called and so left no message.
    QCOMPARE(loader.boxes, QStringList{loadErrorWithCode(QString(), 2)});
    QCOMPARE(loader.captions, QStringList{QStringLiteral("ERROR")});
    QVERIFY(loader.lockFreeInLoad);
    QVERIFY(loader.lockFreeInBox);
    QVERIFY(registry.instances.empty());
}

void tst_KivRegistry::loadRegistersFactory()
{
    Framework::ObjBase registry;
    CountingFactory counting(registry);
    const std::wstring name = L"kivscripted.dll@Test.Counter";
    ScriptedLoader loader;
    loader.loads = true;
    bool lockFreeInLoad = false;
    // What a component library's static initialiser does when it is loaded.
    loader.onLoad = [&] {
        // RegisterFactory() takes this lock, so a registry that held it while loading would block
        // on a real library's initialiser.
        lockFreeInLoad = lockIsFree(registry.lock);
        registry.RegisterFactory(name, counting.factory);
    };
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    // The path here: no factory, load the library, onLoad registers one, look again, create. The
    // second look is what makes the first request succeed.
    std::shared_ptr<TestComponent> instance = components.GetComponent<TestComponent>(name);
    QVERIFY(instance);
    QVERIFY(lockFreeInLoad);
    // The log holds the load and nothing else, so after a success no error code is read.
    QCOMPARE(loader.calls, QStringList{QStringLiteral("loadLibrary kivscripted.dll")});
    QVERIFY(loader.boxes.isEmpty());

    // Registered now: no second load.
    instance.reset();
    QVERIFY(components.GetComponent<TestComponent>(name));
    QCOMPARE(loader.calls.size(), 1);
}

void tst_KivRegistry::failedLoadStepOrder()
{
    Framework::ObjBase registry;
    ScriptedLoader loader;
    loader.code = 193;
    loader.systemText = QStringLiteral("Bad image.");
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    QVERIFY(!components.GetComponent<TestComponent>(L"kivbroken.dll@Test.Broken"));
    // The code is read right after the load, before another call can replace it. The system text
    // is freed before the box opens, so by then the message must hold its own copy.
    const QStringList expected{QStringLiteral("loadLibrary kivbroken.dll"), QStringLiteral("lastError"),
                               QStringLiteral("formatMessage 193"), QStringLiteral("freeMessage"),
                               QStringLiteral("messageBox")};
    QCOMPARE(loader.calls, expected);
    // These are addresses: the buffer that was handed out is the one that came back, neither
    // leaked nor freed twice.
    QCOMPARE(loader.freed, loader.handedOut);
    QCOMPARE(loader.boxes,
             QStringList{QStringLiteral("Tesmar could not load kivbroken.dll.\nError: Bad image.") + withTextTail});
    QVERIFY(registry.instances.empty());
}

void tst_KivRegistry::libraryWithoutFactoryGivesNothing_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("file");

    QTest::newRow("a .dll name is the lib*.so beside the library")
        << QStringLiteral("kivregistryempty.dll") << QStringLiteral("libkivregistryempty.so");
    QTest::newRow("any other name is the file itself")
        << QStringLiteral("libkivregistryempty.so") << QStringLiteral("libkivregistryempty.so");
}

void tst_KivRegistry::libraryWithoutFactoryGivesNothing()
{
    QFETCH(QString, library);
    QFETCH(QString, file);

    Framework::ObjBase registry;
    RecordingLoader loader;
    loader.watched = &registry;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);
    const std::wstring name = (library + QStringLiteral("@Test.Nothing")).toStdWString();
    // The file is expected in the folder of the registry library, given with its full path, so the
    // system's search path plays no part.
    const QString path = libraryFolder + QLatin1Char('/') + file;

    QVERIFY(!components.GetComponent<TestComponent>(name));
    QCOMPARE(loader.opened, QStringList{path});
    // The library stays loaded after the request. Unloading it would leave functions pointing
    // nowhere if it had registered any.
    QVERIFY(isLoaded(path));
    // Loading worked, so there is no load error to show; a library that registers nothing under
    // the name just gives null.
    QVERIFY(loader.boxes.isEmpty());
    QVERIFY(registry.instances.empty());

    // Nothing is remembered of the attempt: the next request loads again.
    QVERIFY(!components.GetComponent<TestComponent>(name));
    QCOMPARE(loader.loads, QStringList({library, library}));
    QCOMPARE(loader.opened, QStringList({path, path}));
    QVERIFY(loader.boxes.isEmpty());
    QVERIFY(loader.lockFreeInLoad);
}

void tst_KivRegistry::pathNamesNeverReachTheLoader_data()
{
    QTest::addColumn<QString>("library");

    QTest::newRow("parent folder") << QStringLiteral("../lib/kivregistryempty.dll");
    QTest::newRow("sub folder") << QStringLiteral("lib/kivregistryempty.dll");
    QTest::newRow("backslash") << QStringLiteral("lib\\kivregistryempty.dll");
    // This file exists and would load, so the row passes because of the path in the name and not
    // because nothing is there.
    QTest::newRow("absolute path of a module") << plantedModule;
    // No folder is named here, but two dots in a row are refused wherever they stand.
    QTest::newRow("two dots inside the name") << QStringLiteral("kivregistry..empty.dll");
    QTest::newRow("two dots alone") << QStringLiteral("..");
    // The slash stands behind the zero character. A check that stopped there, as C string
    // functions do, would take the name for a plain one.
    QTest::newRow("embedded NUL") << (QStringLiteral("kivregistryempty.dll") + QChar(0) + QStringLiteral("/x"));
}

void tst_KivRegistry::pathNamesNeverReachTheLoader()
{
    QFETCH(QString, library);

    Framework::ObjBase registry;
    RecordingLoader loader;
    LoaderScope scope(&loader);
    KivComponentRegistry components(registry);

    QVERIFY(!components.GetComponent<TestComponent>((library + QStringLiteral("@Test.Planted")).toStdWString()));
    // The loader object is handed the whole name, unchanged; it is the step after this one, the
    // opening of a file, that must not happen.
    QCOMPARE(loader.loads, QStringList{library});
    QVERIFY(loader.opened.isEmpty());
    // The box shows the name up to an embedded NUL, as any C string would.
    const QString shown = library.left(library.indexOf(QChar(0)));
    QCOMPARE(loader.boxes, QStringList{loadErrorWithCode(shown, 2)});
    // Two separate signs that the module stayed out: its file is not loaded, and its initialiser
    // has registered nothing.
    QVERIFY(!isLoaded(plantedModule));
    QVERIFY(!hasFactory(*Framework::GetObjBase(), plantedComponent));
}

void tst_KivRegistry::moduleInWorkingDirectoryIsNotLoaded_data()
{
    QTest::addColumn<QString>("library");

    // Both spellings lead to the same file name, the one under which the copy is planted.
    QTest::newRow("by its .dll name") << QStringLiteral("kivregistryplanted.dll");
    QTest::newRow("by its file name") << QStringLiteral("libkivregistryplanted.so");
}

void tst_KivRegistry::moduleInWorkingDirectoryIsNotLoaded()
{
    QFETCH(QString, library);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString planted = folder.filePath(QStringLiteral("libkivregistryplanted.so"));
    QVERIFY(QFile::copy(plantedModule, planted));
    // Declared after the temporary folder, so the old working directory is back before the folder
    // is deleted.
    WorkingDirectoryScope workingDirectory(folder.path());
    // Confirms that the change worked, since the rest would pass for the wrong reason without it.
    // The canonical path is needed because the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QDir::currentPath(), QDir(folder.path()).canonicalPath());

    RecordingLoader loader;
    LoaderScope scope(&loader);
    // The planted module registers itself here when it loads, so a local registry would not show
    // whether it did.
    Framework::ObjBase &global = *Framework::GetObjBase();
    KivComponentRegistry components(global);
    const std::wstring name = library == QLatin1String("kivregistryplanted.dll")
                                  ? plantedComponent
                                  : (library + QStringLiteral("@Test.Planted")).toStdWString();

    QVERIFY(!components.GetComponent<TestComponent>(name));
    QVERIFY(!isLoaded(planted));
    QVERIFY(!hasFactory(global, plantedComponent));
    QCOMPARE(loader.boxes.size(), 1);
    const QString box = loader.boxes.at(0);
    // This wording carries a system text, so a reason is given as well as the name. The reason
    // itself differs between systems and is not compared in full.
    QVERIFY2(box.startsWith(QStringLiteral("Tesmar could not load ") + library + QStringLiteral(".\nError: ")),
             qPrintable(box));
    QVERIFY(box.endsWith(withTextTail));
    // Found in neither searched folder, so the system's own search is next;
    // where that would look in the current folder, it is not made at all.
    if (searchPathReachesWorkingDirectory()) {
        QVERIFY(loader.opened.isEmpty());
        QVERIFY2(box.contains(QLatin1String("current working directory")), qPrintable(box));
    } else {
        // A bare file name with no slash makes dlopen use its own search path, which is what
        // separates this attempt from the ones with a full folder path.
        QCOMPARE(loader.opened, QStringList{QStringLiteral("libkivregistryplanted.so")});
    }
}

void tst_KivRegistry::plantedModuleRegistersWhenLoaded()
{
    // The other side of the test above: loaded on purpose, the planted module
    // does register, so its absence there means it was not loaded.
    QVERIFY(!hasFactory(*Framework::GetObjBase(), plantedComponent));
    // The handle is not closed, so the module and its factory stay for the rest of the process and
    // the function pointers in the registry remain valid.
    void *handle = ::dlopen(QFile::encodeName(plantedModule).constData(), RTLD_NOW);
    QVERIFY2(handle, ::dlerror());
    QVERIFY(hasFactory(*Framework::GetObjBase(), plantedComponent));
    KivComponentRegistry components(*Framework::GetObjBase());
    QVERIFY(components.GetComponent<int>(plantedComponent));
}

void tst_KivRegistry::loadErrorText_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("expected");

    QTest::newRow("system text fills the first variant")
        << QStringLiteral("kivmiscutil.dll") << 126u << QStringLiteral("The specified module could not be found.")
        << QStringLiteral("Tesmar could not load kivmiscutil.dll.\nError: The specified module could not be found.")
               + withTextTail;
    // Built from an empty Latin-1 string to get a text that is empty but not null; a plain
    // QString() would select the other wording, as in the next row.
    QTest::newRow("an empty system text is still a text")
        << QStringLiteral("kivmiscutil.dll") << 126u << QString(QLatin1String(""))
        << QStringLiteral("Tesmar could not load kivmiscutil.dll.\nError: ") + withTextTail;
    QTest::newRow("no system text gives the decimal code")
        << QStringLiteral("kivmiscutil.dll") << 126u << QString() << loadErrorWithCode(QStringLiteral("kivmiscutil.dll"), 126);
    // 0x8007007E is 2147942526. Read as a signed 32-bit number it is 2147942526 - 4294967296 =
    // -2147024770.
    QTest::newRow("a code above 2^31 is shown signed")
        << QStringLiteral("kivmiscutil.dll") << 0x8007007Eu << QString()
        << loadErrorWithCode(QStringLiteral("kivmiscutil.dll"), -2147024770);
    QTest::newRow("non-ASCII library name") << QStringLiteral("kivmisc\u00fctil.dll") << 2u << QString()
                                            << loadErrorWithCode(QStringLiteral("kivmisc\u00fctil.dll"), 2);
}

void tst_KivRegistry::loadErrorText()
{
    QFETCH(QString, library);
    QFETCH(uint, code);
    QFETCH(QString, systemText);
    QFETCH(QString, expected);

    Framework::ObjBase registry;
    ScriptedLoader loader;
    loader.systemText = systemText;
    LoaderScope scope(&loader);

    // The code is passed in directly, so lastError() is not involved and formatMessage() is the
    // first call in the log.
    KivComponentRegistry(registry).ShowLoadError(library.toStdWString(), code);
    QCOMPARE(loader.boxes, QStringList{expected});
    QCOMPARE(loader.captions, QStringList{QStringLiteral("ERROR")});
    QCOMPARE(loader.calls.first(), QStringLiteral("formatMessage ") + QString::number(code));
    QCOMPARE(loader.freed, loader.handedOut);
    // Without a system text there is no buffer, and freeMessage() must not be called for it.
    QCOMPARE(loader.freed.size(), systemText.isNull() ? std::size_t(0) : std::size_t(1));
}

void tst_KivRegistry::longLoadErrorTextIsCut_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("full");

    // 3 + 300 + 4 = 307 characters, so the name alone is longer than the 255 the box text may
    // have, and the cut falls inside it.
    const QString longName = QStringLiteral("kiv") + QString(300, QLatin1Char('x')) + QStringLiteral(".dll");
    const QString longText = QString(400, QLatin1Char('e'));
    QTest::newRow("long library name, first variant")
        << longName << QStringLiteral("No such file.")
        << QStringLiteral("Tesmar could not load ") + longName + QStringLiteral(".\nError: No such file.") + withTextTail;
    QTest::newRow("long library name, second variant")
        << longName << QString() << loadErrorWithCode(longName, 2);
    QTest::newRow("long system text")
        << QStringLiteral("kivmiscutil.dll") << longText
        << QStringLiteral("Tesmar could not load kivmiscutil.dll.\nError: ") + longText + withTextTail;
    const QString head = QStringLiteral("Tesmar could not load kivmiscutil.dll.\nError: ");
    // Fills the text up to the limit: the head has 46 characters and the tail 48, which leaves 255
    // - 46 - 48 = 161. One more, as in the last row, makes 256 and costs the final "t" of the
    // tail.
    const QString fitting(255 - head.size() - withTextTail.size(), QLatin1Char('e'));
    QTest::newRow("a text of exactly 255 characters is kept whole")
        << QStringLiteral("kivmiscutil.dll") << fitting << head + fitting + withTextTail;
    QTest::newRow("one more character is cut")
        << QStringLiteral("kivmiscutil.dll") << fitting + QLatin1Char('e')
        << head + fitting + QLatin1Char('e') + withTextTail;
}

void tst_KivRegistry::longLoadErrorTextIsCut()
{
    QFETCH(QString, library);
    QFETCH(QString, systemText);
    QFETCH(QString, full);

    Framework::ObjBase registry;
    ScriptedLoader loader;
    loader.systemText = systemText;
    LoaderScope scope(&loader);

    KivComponentRegistry(registry).ShowLoadError(library.toStdWString(), 2);
    QCOMPARE(loader.boxes.size(), 1);
    QCOMPARE(loader.boxes.at(0).size(), qMin(full.size(), 255));
    // The cut drops the end and adds no mark for it. In the rows with a very long name or system
    // text the advice to try again is lost completely.
    QCOMPARE(loader.boxes.at(0), full.left(255));
}

void tst_KivRegistry::systemLayerMapsLibraryNames_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("X.dll is libX.so") << QStringLiteral("kivmiscutil.dll") << QByteArray("libkivmiscutil.so");
    // Only the suffix is matched without regard to case. The stem keeps its spelling, which
    // matters on a file system that tells the cases apart.
    QTest::newRow("the suffix in any case") << QStringLiteral("KivMiscUtil.DLL") << QByteArray("libKivMiscUtil.so");
    QTest::newRow("a .so name stays") << QStringLiteral("libkivmiscutil.so") << QByteArray("libkivmiscutil.so");
    QTest::newRow("a bare name stays") << QStringLiteral("kivmiscutil") << QByteArray("kivmiscutil");
    // The ending decides; a ".dll" further in leaves the name alone.
    QTest::newRow("dll inside the name is no suffix") << QStringLiteral("kiv.dll.bak") << QByteArray("kiv.dll.bak");
}

void tst_KivRegistry::systemLayerMapsLibraryNames()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, file);

    const std::string mapped = KivSystemLoaderLayer::libraryFileName(library.toStdWString());
    QCOMPARE(QByteArray::fromStdString(mapped), file);
    // These names must also pass the check that turns away paths, or the mapping would never be
    // put to use for them.
    QVERIFY(KivSystemLoaderLayer::isPlainFileName(library.toStdWString()));
}

void tst_KivRegistry::systemLayerReportsFailedLoadPerThread()
{
    KivSystemLoaderLayer &system = KivSystemLoaderLayer::instance();

    QVERIFY(!system.loadLibrary(L"kivregistrymissing.dll"));
    QCOMPARE(system.lastError(), KivLoaderLayer::ErrorModuleNotFound);
    wchar_t *text = system.formatMessage(KivLoaderLayer::ErrorModuleNotFound);
    QVERIFY(text);
    // Copies the text, so the buffer can be freed before the message is looked at.
    const QString message = QString::fromWCharArray(text);
    system.freeMessage(text);
    // The message names the mapped file and not the .dll that was asked for.
    QVERIFY2(message.contains(QLatin1String("libkivregistrymissing.so")), qPrintable(message));
    // Texts exist only for the failure just seen.
    QVERIFY(!system.formatMessage(193));

    // Starts at 1 so that a 0 afterwards must have come from the other thread. That thread has had
    // no failed load, and the error of this one must not show there.
    std::uint32_t otherThreadsError = 1;
    std::thread([&] { otherThreadsError = system.lastError(); }).join();
    QCOMPARE(otherThreadsError, std::uint32_t(0));

    // A refused path replaces the earlier error. No text comes with it, because the system's
    // loader was not asked.
    QVERIFY(!system.loadLibrary(L"../kivregistrymissing.dll"));
    QCOMPARE(system.lastError(), KivLoaderLayer::ErrorFileNotFound);
    QVERIFY(!system.formatMessage(KivLoaderLayer::ErrorFileNotFound));

    QVERIFY(system.loadLibrary(L"kivregistryempty.dll"));
}

void tst_KivRegistry::formatBoundedCutsAndTerminates()
{
    wchar_t buffer[8];
    // Filled with a visible character, so the zero found at the end below must have been written
    // by the call.
    std::wmemset(buffer, L'#', 8);
    // The full text "abcdef-42" has 9 characters, but 8 places hold 7 and the terminator. The
    // result is the length kept, 7, whereas the standard wide printf functions give a negative
    // number when the text does not fit.
    QCOMPARE(KivLoaderLayer::formatBounded(buffer, 8, L"%ls-%d", L"abcdef", 42), std::size_t(7));
    QCOMPARE(QString::fromWCharArray(buffer), QStringLiteral("abcdef-"));
    QCOMPARE(buffer[7], L'\0');

    QCOMPARE(KivLoaderLayer::formatBounded(buffer, 8, L"%ls%d", L"ab", -5), std::size_t(4));
    QCOMPARE(QString::fromWCharArray(buffer), QStringLiteral("ab-5"));
    // Exactly 7 characters fill the buffer together with the terminator, so nothing is cut.
    QCOMPARE(KivLoaderLayer::formatBounded(buffer, 8, L"%ls", L"1234567"), std::size_t(7));
    QCOMPARE(QString::fromWCharArray(buffer), QStringLiteral("1234567"));
}

void tst_KivRegistry::systemLayerWarnsThroughQt()
{
    // The test fails if this message does not turn up, so the line is a check and not just a way
    // to keep the output quiet. The accented letter shows that wide text gets through the
    // conversion.
    QTest::ignoreMessage(QtWarningMsg, "Component x.dll@Y: create threw (\u00fc); no component");
    KivSystemLoaderLayer::instance().warning(L"Component x.dll@Y: create threw (\u00fc); no component");
}

void tst_KivRegistry::messageBoxWithoutWidgetApplicationDoesNotAbort()
{
    // A process without a widget application cannot show a box (making a
    // widget would abort it); the text goes to its warnings instead.
    QVERIFY(!qobject_cast<QApplication *>(QCoreApplication::instance()));
    // The caption comes first, then a colon and the text, the reverse of the argument order in the
    // call.
    QTest::ignoreMessage(QtWarningMsg, "ERROR: Tesmar could not load x.dll.");
    KivSystemLoaderLayer::instance().messageBox(L"Tesmar could not load x.dll.", L"ERROR");
}

// Creates a QCoreApplication without any GUI. QTEST_MAIN could supply a widget application here,
// and the last slot would then fail its first check.
QTEST_GUILESS_MAIN(tst_KivRegistry)
#include "tst_kivregistry.moc"
