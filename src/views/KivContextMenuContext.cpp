// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivContextMenuContext.h"

#include <QSharedData>

// Holds the values behind a context. The QSharedData base carries the reference count that lets
// copies share one block.
class KivContextMenuContextData : public QSharedData
{
public:
    QPoint position;
    // Stays -1 in a default-constructed context; real document positions start at 0.
    int documentPosition = -1;
    QString linkTarget;
    QString pictureFile;
    // Not owned: nothing here deletes the control or notices its destruction, so the pointer is
    // good only while the control lives.
    KivOleControlInterface *control = nullptr;
};

KivContextMenuContext::KivContextMenuContext()
    : d(new KivContextMenuContextData)
{
}

KivContextMenuContext::KivContextMenuContext(const QPoint &position, int documentPosition, const QString &linkTarget,
                                             const QString &pictureFile, KivOleControlInterface *control)
    : d(new KivContextMenuContextData)
{
    d->position = position;
    d->documentPosition = documentPosition;
    d->linkTarget = linkTarget;
    d->pictureFile = pictureFile;
    d->control = control;
}

// Defaulted here, below the full definition of the data class, because counting references to it
// or deleting it needs the complete type.
KivContextMenuContext::KivContextMenuContext(const KivContextMenuContext &other) = default;
KivContextMenuContext &KivContextMenuContext::operator=(const KivContextMenuContext &other) = default;
KivContextMenuContext::~KivContextMenuContext() = default;

QPoint KivContextMenuContext::position() const
{
    return d->position;
}

int KivContextMenuContext::documentPosition() const
{
    return d->documentPosition;
}

QString KivContextMenuContext::linkTarget() const
{
    return d->linkTarget;
}

QString KivContextMenuContext::pictureFile() const
{
    return d->pictureFile;
}

KivOleControlInterface *KivContextMenuContext::control() const
{
    return d->control;
}
