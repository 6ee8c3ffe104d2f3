// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTEXTOBJECTHANDLER_H
#define KIVTEXTOBJECTHANDLER_H

#include <QObject>
#include <QTextObjectInterface>

/**
 * The base of the document's object handlers. The layout finds a handler's
 * QTextObjectInterface by a cast and silently ignores a handler that fails it:
 * declared here once, no handler can miss it.
 */
class KivTextObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;
};

#endif // KIVTEXTOBJECTHANDLER_H
