// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

namespace Framework {

/**
 * What a component library registers for each of its components: how to make
 * an instance and how to dispose of one. Both must be set for the factory to be
 * accepted by ObjBase::RegisterFactory.
 */
struct ComponentFactory
{
    /** Makes a new instance and returns an untyped pointer to it. */
    std::function<void *()> create;
    /** Disposes of an instance that create returned. */
    std::function<void(void *)> destroy;
};

} // namespace Framework
