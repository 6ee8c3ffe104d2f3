// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include "IUrlHelper.h"

#include <memory>

/**
 * The way to the URL helper component, which opens the addresses of clicked
 * links.
 */
class KivUrlHelperAccess
{
public:
    KivUrlHelperAccess() = delete;

    /**
     * Obtains the URL helper from the process-wide component registry, loading
     * its library when it is not loaded yet. Empty when it cannot be had; if
     * its library could not be loaded, the user has been shown the load error
     * box by then.
     *
     * Each call that finds no live helper tries again (and may show the box
     * again), so a caller keeps the result, empty or not, for the rest of the
     * process. The registry stays alive for the whole process, so the result
     * may be released during static destruction.
     */
    static std::shared_ptr<KivUtils::IUrlHelper> urlHelper();
};
