// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

namespace KivUtils {

/** The registry name of the URL helper component: library "@" component. */
inline constexpr wchar_t UrlHelperComponentName[] = L"kivmiscutil.dll@KivUtils.UrlHelper";

/**
 * Opens the addresses of clicked links. Addresses are NUL-terminated UTF-8
 * text, read only during the call; a null address counts as an empty one.
 *
 * Instances come from the component registry and go back to it: they are
 * never deleted through this interface.
 */
class IUrlHelper
{
public:
    /**
     * Whether OpenUrl would open url: a valid address with the scheme http or
     * https and a host, or mailto and a recipient.
     */
    virtual bool IsSafeUrl(const char *url) const = 0;
    /**
     * url in the fully encoded form in which it would be opened, surrounding
     * blanks removed; empty when url is no valid address.
     */
    virtual std::string NormalizeUrl(const char *url) const = 0;
    /**
     * Opens url with the desktop's handler for its scheme when IsSafeUrl
     * holds, and ignores it otherwise. Returns whether it was handed on.
     */
    virtual bool OpenUrl(const char *url) = 0;
    /**
     * Puts url on the clipboard as text. Returns false when the process has
     * no clipboard.
     */
    virtual bool OpenUrlAlternate(const char *url) = 0;

protected:
    virtual ~IUrlHelper() = default;
};

} // namespace KivUtils
