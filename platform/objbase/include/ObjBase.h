// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include "ComponentFactory.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Framework {

/**
 * The process-wide component registry. Components are named "library@component";
 * the name is the key of both tables. Component libraries fill factories when
 * they are loaded; the lookup, creation and release of instances are done by
 * the registry's users, which take the lock around each access to a table.
 */
class ObjBase
{
public:
    ObjBase();
    ~ObjBase();
    ObjBase(const ObjBase &) = delete;
    ObjBase &operator=(const ObjBase &) = delete;

    /**
     * Registers the factory of the component called name. Returns false, and
     * changes nothing, when the factory is null, lacks create or destroy, or a
     * factory is already registered under that name.
     */
    bool RegisterFactory(const std::wstring &name, std::shared_ptr<ComponentFactory> factory);

    /** Guards both tables; plain, not recursive. */
    std::mutex lock;
    /** Component name to its factory. */
    std::map<std::wstring, std::shared_ptr<ComponentFactory>> factories;
    /** Component name to its live instance, if any. */
    std::map<std::wstring, std::weak_ptr<void>> instances;
};

/**
 * Returns the process-wide registry. It is never empty, always the same
 * object, and stays alive until the process ends.
 */
std::shared_ptr<ObjBase> GetObjBase();

} // namespace Framework
