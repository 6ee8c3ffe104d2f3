// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVOLECONTROLFORMAT_H
#define KIVOLECONTROLFORMAT_H

#include <QTextCharFormat>

class KivOleControlInterface;

/** The character format of a hosted control: object type 4098 and the control pointer. */
class KivOleControlFormat : public QTextCharFormat
{
public:
    enum {
        /** Object type of hosted-control characters. */
        OleControlObject = QTextFormat::UserObject + 2
    };
    enum Property {
        /** KivOleControlInterface*: the control the character stands for. */
        OleControl = QTextFormat::UserProperty + 2,
        /**
         * int: a number of its own for each setControl(). Qt hashes a pointer
         * variant by its type name only, so without it every control format
         * would collide with every other in the document's format collection.
         */
        OleControlId = QTextFormat::UserProperty + 4,
        /**
         * int: the control's address folded to an int. Ids are taken again
         * by new controls; without it every control that ever held an id
         * would share one hash in the format collection, which Qt never
         * shrinks, and each insertion would compare against all of them.
         */
        OleControlKey = QTextFormat::UserProperty + 5
    };

    KivOleControlFormat();
    explicit KivOleControlFormat(const QTextFormat &other);

    /** A character format of object type 4098; the control pointer is not looked at. */
    bool isValid() const;

    /** The control, or nullptr when the format carries none. */
    KivOleControlInterface *control() const;
    /** Sets the control and a new id of its own. */
    void setControl(KivOleControlInterface *control);
    /** Sets the control and the id @p id, which the caller keeps unique among live controls. */
    void setControl(KivOleControlInterface *control, int id);

    /** Merges @p other in, keeping baseline alignment and the object type. */
    void mergeFrom(const QTextFormat &other);
};

#endif // KIVOLECONTROLFORMAT_H
