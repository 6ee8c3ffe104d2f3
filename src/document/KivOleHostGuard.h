// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVOLEHOSTGUARD_H
#define KIVOLEHOSTGUARD_H

#include <QPointer>

#include "KivOleHostInterface.h"

class KivTextDocument;

/**
 * The host that hosted controls receive: it passes requestRelayout() on to its
 * document while the document lives and does nothing after. A control may keep
 * the pointer longer than the view (a timer of its own, a late download), so a
 * guard is never freed before the process ends.
 */
class KivOleHostGuard : public KivOleHostInterface
{
public:
    /** The guard of @p document; the document revokes it as it goes. */
    explicit KivOleHostGuard(KivTextDocument *document);
    ~KivOleHostGuard() override;

    void requestRelayout() override;

    /** Cuts @p guard off its document and keeps it until the process ends. */
    static void revoke(KivOleHostGuard *guard);

private:
    QPointer<KivTextDocument> document;
};

#endif // KIVOLEHOSTGUARD_H
