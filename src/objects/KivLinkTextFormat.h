// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVLINKTEXTFORMAT_H
#define KIVLINKTEXTFORMAT_H

#include <QTextCharFormat>

/**
 * The character format of link text: an underlined anchor named "KivLinkText"
 * with the address in its href, marked with object type 4099. Link text is plain
 * text to the layout; the object type only serves to recognise it.
 */
class KivLinkTextFormat : public QTextCharFormat
{
public:
    enum {
        /** Object type that marks link text; no handler is registered for it. */
        LinkTextObject = QTextFormat::UserObject + 3
    };
    enum Property {
        /**
         * The colour the style gave the link when it was inserted (a QColor). Link
         * text whose foreground is still that colour follows the style's colour
         * when the palette changes; a colour set on the text itself stays.
         */
        StyleColor = QTextFormat::UserProperty + 4
    };

    /** The anchor name of every link: "KivLinkText". */
    static const QString AnchorName;

    KivLinkTextFormat();
    explicit KivLinkTextFormat(const QTextFormat &other);

    /** Whether the format is link text of this library (href and colour are not looked at). */
    bool isValid() const;

    /** Merges @p other in, then makes the result a link format again. */
    void mergeFrom(const QTextFormat &other);

private:
    void setLinkProperties();
};

#endif // KIVLINKTEXTFORMAT_H
