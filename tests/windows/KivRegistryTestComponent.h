// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

// The components of kivregistrycomponent.dll, which registers them when it is
// loaded, and the counters it exports to show what the registry did with them.

/** An instance of the component "kivregistrycomponent.dll@Test.Counter". */
struct KivTestCounter
{
    int serial;
};

#define KIV_TEST_COMPONENT_DLL L"kivregistrycomponent.dll"
/** Makes KivTestCounter instances, numbered from 1. */
#define KIV_TEST_COUNTER KIV_TEST_COMPONENT_DLL L"@Test.Counter"
/** Its create throws std::runtime_error("the component refuses"). */
#define KIV_TEST_THROWING_CREATE KIV_TEST_COMPONENT_DLL L"@Test.ThrowingCreate"
/** Makes instances whose destroy throws std::logic_error("destroy failed"). */
#define KIV_TEST_THROWING_DESTROY KIV_TEST_COMPONENT_DLL L"@Test.ThrowingDestroy"

/** Exported as extern "C" int f(): how often create and destroy ran for KIV_TEST_COUNTER. */
#define KIV_TEST_CREATES "kivTestCreates"
#define KIV_TEST_DESTROYS "kivTestDestroys"
