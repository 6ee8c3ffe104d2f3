// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "registry/KivUrlHelperAccess.h"

#include "registry/KivComponentRegistry.h"

std::shared_ptr<KivUtils::IUrlHelper> KivUrlHelperAccess::urlHelper()
{
    std::shared_ptr<Framework::ObjBase> registry = Framework::GetObjBase();
    // The instance's release action keeps a plain reference to the registry,
    // which GetObjBase keeps alive; our own reference goes at return.
    return KivComponentRegistry(*registry).GetComponent<KivUtils::IUrlHelper>(KivUtils::UrlHelperComponentName);
}
