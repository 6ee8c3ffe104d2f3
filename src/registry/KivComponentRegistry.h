// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include "ObjBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class KivLoaderLayer;

/**
 * Finds, creates and releases components of a Framework::ObjBase by name
 * ("library@component"). A live instance is shared by every request for its
 * name; a component whose factory is not registered yet is looked for by
 * loading its library, and a library that cannot be loaded is reported to
 * the user in a box.
 *
 * The registry's lock is taken only around each access to its tables, never
 * while a library loads, the box is up, or a factory's create or destroy runs:
 * those may come back into the registry.
 */
class KivComponentRegistry
{
public:
    explicit KivComponentRegistry(Framework::ObjBase &registry);

    /**
     * The live instance of the component called name, or a new one; empty
     * when the component cannot be had, also when its factory's create
     * throws (a warning says so). The last holder to let go of the instance
     * removes it from the registry and hands it to its factory's destroy;
     * what destroy throws is caught there and warned about.
     */
    template<class T>
    std::shared_ptr<T> GetComponent(std::wstring name)
    {
        return std::static_pointer_cast<T>(getInstance(std::move(name)));
    }

    /**
     * The factory registered under name, loading the library named before the
     * first "@" when there is none yet; empty when the name has no "@", the
     * library cannot be loaded (after the load error box) or it registers no
     * factory under name.
     */
    std::shared_ptr<Framework::ComponentFactory> FindFactory(std::wstring name);

    /**
     * Shows the load error box for library, with the system's text for code
     * or, when the system has none, code itself. Returns when the user has
     * closed the box.
     */
    void ShowLoadError(const std::wstring &library, std::uint32_t code);

    /** Texts of the load error box; the first when the system explains the code. */
    static constexpr const wchar_t *LoadErrorWithText =
        L"Tesmar could not load %ls.\nError: %ls\nPlease try again later or reinstall the product";
    static constexpr const wchar_t *LoadErrorWithCode =
        L"Tesmar could not load %ls (Error code: %d).\nPlease try again later or reinstall the product";
    static constexpr const wchar_t *LoadErrorCaption = L"ERROR";
    /** Room of the box text, the terminating NUL included. */
    static constexpr std::size_t LoadErrorTextSize = 256;

    /**
     * The loader's translation of @p pattern when it has exactly the English
     * pattern's conversions, else @p pattern itself.
     */
    static std::wstring translatedPattern(KivLoaderLayer &loader, const wchar_t *pattern);
    /** The conversions of a printf pattern, in order ("!" for a cut-off one). */
    static std::wstring conversions(const std::wstring &pattern);

private:
    std::shared_ptr<void> getInstance(std::wstring name);

    Framework::ObjBase &m_registry;
};
