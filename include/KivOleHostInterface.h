// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVOLEHOSTINTERFACE_H
#define KIVOLEHOSTINTERFACE_H

#include <QtPlugin>

/**
 * The host of a hosted control: the document that shows it.
 *
 * A control receives its host once, when it is inserted into a view
 * (KivOleControlInterface::setHost). It keeps the pointer for as long as it is
 * in the document and calls requestRelayout() whenever its size changes, so
 * that the text flows around its new size.
 */
class KivOleHostInterface
{
public:
    virtual ~KivOleHostInterface() = default;

    /** Asks the view that shows the document to lay it out again. */
    virtual void requestRelayout() = 0;
};

#define KivOleHostInterface_iid "org.kiv.richtextedit.KivOleHostInterface/1.0"
Q_DECLARE_INTERFACE(KivOleHostInterface, KivOleHostInterface_iid)

#endif // KIVOLEHOSTINTERFACE_H
