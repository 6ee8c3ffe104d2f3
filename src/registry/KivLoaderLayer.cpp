// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "registry/KivLoaderLayer.h"

#include "registry/KivSystemLoaderLayer.h"

#include <atomic>
#include <cstdarg>
#include <cwchar>

namespace {
std::atomic<KivLoaderLayer *> installedLayer{nullptr};
}

KivLoaderLayer::~KivLoaderLayer() = default;

std::wstring KivLoaderLayer::translate(const wchar_t *text)
{
    return text;
}

KivLoaderLayer &KivLoaderLayer::current()
{
    KivLoaderLayer *layer = installedLayer.load();
    return layer ? *layer : KivSystemLoaderLayer::instance();
}

KivLoaderLayer *KivLoaderLayer::setCurrent(KivLoaderLayer *layer)
{
    KivLoaderLayer *previous = installedLayer.exchange(layer);
    return previous ? previous : &KivSystemLoaderLayer::instance();
}

std::size_t KivLoaderLayer::formatBounded(wchar_t *buffer, std::size_t size, const wchar_t *pattern, ...)
{
    if (!buffer || size == 0)
        return 0;
    // Cleared first: on overflow glibc fills the buffer without a terminating
    // NUL and MSVC's swprintf_s would end the process, so both get a cut text.
    std::wmemset(buffer, L'\0', size);
    va_list args;
    va_start(args, pattern);
#ifdef _WIN32
    _vsnwprintf_s(buffer, size, _TRUNCATE, pattern, args);
#else
    std::vswprintf(buffer, size, pattern, args);
#endif
    va_end(args);
    buffer[size - 1] = L'\0';
    return std::wcslen(buffer);
}
