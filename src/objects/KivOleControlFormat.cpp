// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivOleControlFormat.h"

#include "KivQtCompat.h"

#include <QVariant>

#include "KivOleControlInterface.h"

KivOleControlFormat::KivOleControlFormat()
{
    setVerticalAlignment(QTextCharFormat::AlignBaseline);
    setObjectType(OleControlObject);
}

// Takes the properties over as they are, without forcing the object type, so a wrapped format may
// fail isValid().
KivOleControlFormat::KivOleControlFormat(const QTextFormat &other)
    : QTextCharFormat(other)
{
}

bool KivOleControlFormat::isValid() const
{
    return type() == QTextFormat::CharFormat && intProperty(ObjectType) == OleControlObject;
}

KivOleControlInterface *KivOleControlFormat::control() const
{
    // A format without the property yields an invalid variant, which fails the type test and goes
    // on to the conversion.
    QVariant value = property(OleControl);
    const int typeId = qMetaTypeId<KivOleControlInterface *>();
    if (value.userType() == typeId)
        return value.value<KivOleControlInterface *>();
    if (!KivQtCompat::convert(value, typeId))
        return nullptr;
    return value.value<KivOleControlInterface *>();
}

void KivOleControlFormat::setControl(KivOleControlInterface *control)
{
    // GUI thread only; wrapping after 2^32 calls only costs a shared hash value.
    static quint32 nextId = 0;
    setControl(control, int(++nextId));
}

void KivOleControlFormat::setControl(KivOleControlInterface *control, int id)
{
    setProperty(OleControl, QVariant::fromValue(control));
    // KivOleControlHandler::liveControl() compares this id with the control's entry, so a
    // character with an outdated id finds no control.
    setProperty(OleControlId, id);
    // Widened to 64 bits so that the shift by 36 is defined for 32-bit pointers too; 0x12345670
    // gives the key 0x1234567.
    const quint64 address = quint64(quintptr(control));
    // Allocations are aligned: the low bits say nothing.
    setProperty(OleControlKey, int(quint32((address >> 4) ^ (address >> 36))));
}

void KivOleControlFormat::mergeFrom(const QTextFormat &other)
{
    // Properties in other win, including a control and its id, so setControl() must come after
    // this call, as in insertControl().
    merge(other);
    setVerticalAlignment(QTextCharFormat::AlignBaseline);
    setObjectType(OleControlObject);
}
