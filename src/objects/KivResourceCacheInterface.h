// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVRESOURCECACHEINTERFACE_H
#define KIVRESOURCECACHEINTERFACE_H

#include <QVariant>
#include <QtPlugin>

class QUrl;

/**
 * A document whose resources can be looked up without loading anything: the
 * image handler asks for a cached thumbnail this way, and reads a miss from its
 * file once, instead of having it loaded and kept at full size too.
 */
class KivResourceCacheInterface
{
public:
    virtual ~KivResourceCacheInterface() = default;

    /**
     * What the document holds under @p name, added or loaded earlier, without
     * loading it now when it holds nothing.
     */
    virtual QVariant cachedResource(int type, const QUrl &name) = 0;

    /** The pixel ratio of the screen the document is shown on next; 0 when not known. */
    virtual qreal viewPixelRatio() const = 0;
};

#define KivResourceCacheInterface_iid "org.kiv.richtextedit.KivResourceCacheInterface/1.0"
Q_DECLARE_INTERFACE(KivResourceCacheInterface, KivResourceCacheInterface_iid)

#endif // KIVRESOURCECACHEINTERFACE_H
