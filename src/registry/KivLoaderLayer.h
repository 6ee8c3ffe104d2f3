// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/**
 * The operating system calls that loading a component library and reporting
 * its failure take: LoadLibraryExW, GetLastError, FormatMessageW, LocalFree and
 * MessageBoxW on Windows, their counterparts elsewhere.
 *
 * Everyone goes through current(), which is the system's own layer unless a
 * test or fuzzer has installed another one with setCurrent().
 */
class KivLoaderLayer
{
public:
    using ModuleHandle = void *;

    /** Error codes the layer reports itself, with the values Windows uses. */
    static constexpr std::uint32_t ErrorFileNotFound = 2;
    static constexpr std::uint32_t ErrorModuleNotFound = 126;
    /** FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER */
    static constexpr std::uint32_t FormatMessageFlags = 0x1300;

    virtual ~KivLoaderLayer();

    /**
     * Loads the library called fileName ("X.dll") and returns its handle, or
     * null when it cannot; lastError() then tells why. The handle is never
     * freed: a component library stays loaded.
     */
    virtual ModuleHandle loadLibrary(const std::wstring &fileName) = 0;
    /** The error code of the calling thread's last failed load. */
    virtual std::uint32_t lastError() = 0;
    /**
     * The system's text for an error code, in a buffer that freeMessage()
     * frees, or null when the system has no text for the code.
     */
    virtual wchar_t *formatMessage(std::uint32_t code) = 0;
    /** Frees a buffer that formatMessage() returned. */
    virtual void freeMessage(wchar_t *text) = 0;
    /**
     * Shows a modal box without owner window, with text, caption and one OK
     * button; returns when the user has dismissed it.
     */
    virtual void messageBox(const std::wstring &text, const std::wstring &caption) = 0;
    /**
     * Reports a fault that the user is not shown (a component that failed),
     * where developers look: the debugger's output on Windows, Qt's warnings
     * elsewhere.
     */
    virtual void warning(const std::wstring &text) = 0;
    /**
     * The user's language's form of one of the registry's texts (context
     * "KivComponentRegistry"); the text itself where there is none, which is
     * what this default does.
     */
    virtual std::wstring translate(const wchar_t *text);

    /** The layer in use: the installed one, else the system's. */
    static KivLoaderLayer &current();
    /**
     * Installs layer (null puts the system's back) and returns the layer that
     * was in use before. The caller keeps ownership and restores the previous
     * layer before destroying its own.
     */
    static KivLoaderLayer *setCurrent(KivLoaderLayer *layer);

    /**
     * swprintf into buffer of size wide characters (the terminating NUL
     * included). A text that does not fit is cut to size - 1 characters;
     * the result is always NUL-terminated. Returns the length written.
     * Wide string arguments take "%ls".
     */
    static std::size_t formatBounded(wchar_t *buffer, std::size_t size, const wchar_t *pattern, ...);
};
