// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Registers the module's components with the framework's registry as soon as
// the module is loaded, so that loading it is all a client has to do.

#include "KivUrlHelper.h"

#include "ObjBase.h"

#include <memory>

namespace {

// The registry hands the pointer out as the interface, so it must point at
// the interface part of the object.
void *createUrlHelper()
{
    return static_cast<KivUtils::IUrlHelper *>(new KivUrlHelper);
}

void destroyUrlHelper(void *instance)
{
    delete static_cast<KivUrlHelper *>(static_cast<KivUtils::IUrlHelper *>(instance));
}

[[maybe_unused]] const bool urlHelperRegistered = Framework::GetObjBase()->RegisterFactory(
    KivUtils::UrlHelperComponentName,
    std::make_shared<Framework::ComponentFactory>(
        Framework::ComponentFactory{&createUrlHelper, &destroyUrlHelper}));

} // namespace
