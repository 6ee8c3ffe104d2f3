// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// A component library that loads fine but provides no component: the registry
// must then give nothing, show nothing, and try the load again next time.

extern "C" int kivRegistryEmptyModuleVersion()
{
    return 1;
}
