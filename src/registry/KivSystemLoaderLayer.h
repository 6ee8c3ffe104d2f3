// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include "registry/KivLoaderLayer.h"

#include <string>
#include <vector>

/**
 * The system's own loader layer, the default of KivLoaderLayer::current().
 *
 * A library is looked for in the folder that holds this layer (the folder of
 * the widget library and of every component library), then in the
 * application's folder, then through the system's default search of a bare
 * file name; never in the current working directory. A name that is empty or
 * holds a path ("/", "\", "..") or is "." fails like a missing library with
 * ErrorFileNotFound and no text. Elsewhere than on Windows "X.dll" is the
 * file "libX.so"; any other name is the file name as it is.
 *
 * Subclasses may override the two protected steps to record or redirect what
 * reaches the system's loader.
 */
class KivSystemLoaderLayer : public KivLoaderLayer
{
public:
#ifdef _WIN32
    using NativePath = std::wstring;
#else
    using NativePath = std::string;
#endif

    KivSystemLoaderLayer();
    ~KivSystemLoaderLayer() override;

    ModuleHandle loadLibrary(const std::wstring &fileName) override;
    std::uint32_t lastError() override;
    wchar_t *formatMessage(std::uint32_t code) override;
    void freeMessage(wchar_t *text) override;
    void messageBox(const std::wstring &text, const std::wstring &caption) override;
    void warning(const std::wstring &text) override;
#ifndef _WIN32
    std::wstring translate(const wchar_t *text) override;
#endif

    /** The process's system layer; never destroyed. */
    static KivSystemLoaderLayer &instance();

    /** Whether name may be loaded at all: a plain file name, no path. */
    static bool isPlainFileName(const std::wstring &name);
    /** The file that stands for the library name on this system. */
    static NativePath libraryFileName(const std::wstring &name);

protected:
    /** The folders searched before the system's default search, in order. */
    virtual std::vector<NativePath> searchDirectories() const;
    /**
     * The one call of the system's loader: a full path found in a searched
     * folder, or the bare file name for the system's default search.
     */
    virtual ModuleHandle openLibraryFile(const NativePath &path);
};
