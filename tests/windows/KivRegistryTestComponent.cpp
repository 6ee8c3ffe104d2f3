// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// A component library as the host platform's are: a DLL that registers its
// factories with the framework's registry while it is being loaded.

#include "KivRegistryTestComponent.h"

#include "ObjBase.h"

#include <memory>
#include <stdexcept>

namespace {

int creates = 0;
int destroys = 0;

std::shared_ptr<Framework::ComponentFactory> factory(void *(*create)(), void (*destroy)(void *))
{
    return std::make_shared<Framework::ComponentFactory>(Framework::ComponentFactory{create, destroy});
}

void *createCounter()
{
    return new KivTestCounter{++creates};
}

void destroyCounter(void *instance)
{
    ++destroys;
    delete static_cast<KivTestCounter *>(instance);
}

void *createUncounted()
{
    return new KivTestCounter{0};
}

void *createThrowing()
{
    throw std::runtime_error("the component refuses");
}

void destroyThrowing(void *instance)
{
    delete static_cast<KivTestCounter *>(instance);
    throw std::logic_error("destroy failed");
}

[[maybe_unused]] const bool registered =
    Framework::GetObjBase()->RegisterFactory(KIV_TEST_COUNTER, factory(&createCounter, &destroyCounter))
    && Framework::GetObjBase()->RegisterFactory(KIV_TEST_THROWING_CREATE, factory(&createThrowing, &destroyCounter))
    && Framework::GetObjBase()->RegisterFactory(KIV_TEST_THROWING_DESTROY, factory(&createUncounted, &destroyThrowing));

} // namespace

extern "C" __declspec(dllexport) int kivTestCreates()
{
    return creates;
}

extern "C" __declspec(dllexport) int kivTestDestroys()
{
    return destroys;
}
