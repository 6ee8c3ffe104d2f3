// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ObjBase.h"

namespace Framework {

ObjBase::ObjBase() = default;
ObjBase::~ObjBase() = default;

bool ObjBase::RegisterFactory(const std::wstring &name, std::shared_ptr<ComponentFactory> factory)
{
    if (!factory || !factory->create || !factory->destroy)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    return factories.emplace(name, std::move(factory)).second;
}

std::shared_ptr<ObjBase> GetObjBase()
{
    // Never destroyed on purpose: instances are released during static
    // destruction (a widget library's function-local static, say), in an order
    // no library controls, and their release action still needs the registry.
    // The shared_ptr itself is leaked too, so a late caller never sees it dead.
    static const auto *registry =
        new std::shared_ptr<ObjBase>(new ObjBase, [](ObjBase *) {});
    return *registry;
}

} // namespace Framework
