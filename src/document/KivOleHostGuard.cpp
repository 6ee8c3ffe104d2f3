// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivOleHostGuard.h"

#include <memory>
#include <vector>

#include "document/KivTextDocument.h"

KivOleHostGuard::KivOleHostGuard(KivTextDocument *document)
    : document(document)
{
}

KivOleHostGuard::~KivOleHostGuard() = default;

void KivOleHostGuard::requestRelayout()
{
    if (document)
        document->requestRelayout();
}

void KivOleHostGuard::revoke(KivOleHostGuard *guard)
{
    if (!guard)
        return;
    // Cut at once: the document is being destroyed, and the pointer would only
    // clear once its QObject part goes.
    guard->document = nullptr;
    // GUI thread only, like every document. A few bytes per view that ever
    // hosted a control, for the rest of the process.
    static std::vector<std::unique_ptr<KivOleHostGuard>> revoked;
    revoked.emplace_back(guard);
}
