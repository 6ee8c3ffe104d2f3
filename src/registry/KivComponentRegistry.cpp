// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "registry/KivComponentRegistry.h"

#include "registry/KivLoaderLayer.h"

#include <cwchar>
#include <exception>
#include <mutex>

namespace {

// What an exception says, for a warning: std::exception's text, widened
// byte by byte (anything beyond ASCII shows as '?').
std::wstring describe(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception &exception) {
        std::wstring text;
        for (const char *c = exception.what(); c && *c; ++c)
            text += static_cast<unsigned char>(*c) < 0x80 ? wchar_t(*c) : L'?';
        return text;
    } catch (...) {
    }
    return L"not a std::exception";
}

void warnThrown(const std::wstring &name, const wchar_t *function, std::exception_ptr thrown, const wchar_t *outcome)
{
    KivLoaderLayer::current().warning(L"Component " + name + L": " + function + L" threw (" + describe(thrown)
                                      + L"); " + outcome);
}

} // namespace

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
        // A deleter must not throw: whatever destroy left behind stays.
        try {
            factory->destroy(instance);
        } catch (...) {
            warnThrown(name, L"destroy", std::current_exception(), L"the instance is left as it is");
        }
    };

    // A component that throws is no component; let through, the exception
    // would end the process in whatever event handler asked (a link click).
    // No box: the user can do nothing about it, and each request would show one.
    void *instance = nullptr;
    try {
        instance = factory->create();
    } catch (...) {
        warnThrown(name, L"create", std::current_exception(), L"no component");
        return nullptr;
    }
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
        const std::wstring pattern = translatedPattern(loader, LoadErrorWithText);
        KivLoaderLayer::formatBounded(text, LoadErrorTextSize, pattern.c_str(), library.c_str(), systemText);
        loader.freeMessage(systemText);
    } else {
        const std::wstring pattern = translatedPattern(loader, LoadErrorWithCode);
        KivLoaderLayer::formatBounded(text, LoadErrorTextSize, pattern.c_str(), library.c_str(),
                                      static_cast<int>(code));
    }

    loader.messageBox(text, loader.translate(LoadErrorCaption));
}

std::wstring KivComponentRegistry::translatedPattern(KivLoaderLayer &loader, const wchar_t *pattern)
{
    // A catalogue is data: its text becomes a format only when it has the same
    // conversions, in the same order, as the English one.
    const std::wstring translated = loader.translate(pattern);
    return conversions(translated) == conversions(pattern) ? translated : std::wstring(pattern);
}

std::wstring KivComponentRegistry::conversions(const std::wstring &pattern)
{
    // Every '%' with what follows it up to its conversion letter; a literal
    // "%%" takes no argument and does not count.
    std::wstring found;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%')
            continue;
        std::size_t end = i + 1;
        while (end < pattern.size() && std::wcschr(L"0123456789.-+ #*lhjztLq", pattern[end]))
            ++end;
        if (end == pattern.size())
            return L"!";
        if (end == i + 1 && pattern[end] == L'%') {
            i = end;
            continue;
        }
        found.append(pattern, i, end - i + 1);
        found += L'|';
        i = end;
    }
    return found;
}
