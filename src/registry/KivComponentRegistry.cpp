#include "registry/KivComponentRegistry.h"

#include "registry/KivLoaderLayer.h"

#include <mutex>

KivComponentRegistry::KivComponentRegistry(Framework::ObjBase &registry)
    : m_registry(registry)
{
}

std::shared_ptr<void> KivComponentRegistry::getInstance(std::wstring name)
{
    {
        std::lock_guard<std::mutex> guard(m_registry.lock);
        const auto entry = m_registry.instances.find(name);
        if (entry != m_registry.instances.end()) {
            if (std::shared_ptr<void> live = entry->second.lock())
                return live;
        }
    }

    std::shared_ptr<Framework::ComponentFactory> factory = FindFactory(name);
    // A factory without both functions could make an instance that can never
    // be disposed of, or none at all; it counts as no factory.
    if (!factory || !factory->create || !factory->destroy)
        return nullptr;

    // The registry outlives every instance, so a plain reference does; the
    // factory is shared, so it lives as long as anything it made.
    Framework::ObjBase &registry = m_registry;
    auto release = [&registry, factory, name](void *instance) {
        {
            std::lock_guard<std::mutex> guard(registry.lock);
            registry.instances.erase(name);
        }
        factory->destroy(instance);
    };

    void *instance = factory->create();
    // Nothing was made: nothing to hand out, cache or destroy.
    if (!instance)
        return nullptr;
    std::shared_ptr<void> component(instance, std::move(release));

    // A request made while create ran (create itself may ask) can have stored
    // its own instance meanwhile; the later store wins.
    {
        std::lock_guard<std::mutex> guard(m_registry.lock);
        m_registry.instances[name] = component;
    }
    return component;
}

std::shared_ptr<Framework::ComponentFactory> KivComponentRegistry::FindFactory(std::wstring name)
{
    {
        std::lock_guard<std::mutex> guard(m_registry.lock);
        const auto entry = m_registry.factories.find(name);
        if (entry != m_registry.factories.end())
            return entry->second;
    }

    const std::wstring::size_type at = name.find(L'@');
    if (at == std::wstring::npos)
        return nullptr;
    const std::wstring library = name.substr(0, at);

    // A loading library registers its factories from its static initialisers,
    // which take the lock: it must be free here.
    KivLoaderLayer &loader = KivLoaderLayer::current();
    if (!loader.loadLibrary(library)) {
        const std::uint32_t code = loader.lastError();
        ShowLoadError(library, code);
        return nullptr;
    }

    std::lock_guard<std::mutex> guard(m_registry.lock);
    const auto entry = m_registry.factories.find(name);
    if (entry != m_registry.factories.end())
        return entry->second;
    return nullptr;
}

void KivComponentRegistry::ShowLoadError(const std::wstring &library, std::uint32_t code)
{
    KivLoaderLayer &loader = KivLoaderLayer::current();
    wchar_t *systemText = loader.formatMessage(code);

    // A long library name or system text is cut to what the box holds.
    wchar_t text[LoadErrorTextSize];
    if (systemText) {
        KivLoaderLayer::formatBounded(text, LoadErrorTextSize, LoadErrorWithText, library.c_str(), systemText);
        loader.freeMessage(systemText);
    } else {
        KivLoaderLayer::formatBounded(text, LoadErrorTextSize, LoadErrorWithCode, library.c_str(),
                                      static_cast<int>(code));
    }

    loader.messageBox(text, LoadErrorCaption);
}
