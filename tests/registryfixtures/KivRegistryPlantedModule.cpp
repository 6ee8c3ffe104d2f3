// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// A component library that registers a factory as soon as it is loaded. The
// tests plant it where the registry must never look (the current working
// directory), so a registered factory proves that it was loaded from there.

#include "ObjBase.h"

#include <memory>

namespace {

int plantedInstance = 0;

[[maybe_unused]] const bool plantedRegistered = Framework::GetObjBase()->RegisterFactory(
    L"kivregistryplanted.dll@Test.Planted",
    std::make_shared<Framework::ComponentFactory>(Framework::ComponentFactory{
        [] { return static_cast<void *>(&plantedInstance); }, [](void *) {}}));

} // namespace
