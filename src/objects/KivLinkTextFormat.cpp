// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivLinkTextFormat.h"

#include <QBrush>

const QString KivLinkTextFormat::AnchorName = QStringLiteral("KivLinkText");

KivLinkTextFormat::KivLinkTextFormat()
{
    setLinkProperties();
}

KivLinkTextFormat::KivLinkTextFormat(const QTextFormat &other)
    : QTextCharFormat(other)
{
}

void KivLinkTextFormat::setLinkProperties()
{
    // Set as plain properties: setAnchorName() is deprecated and setUnderlineStyle()
    // would add FontUnderline, which link formats do not carry.
    setProperty(IsAnchor, true);
    setProperty(QTextFormat::AnchorName, AnchorName);
    setProperty(TextUnderlineStyle, int(SingleUnderline));
    setForeground(QBrush(Qt::blue, Qt::SolidPattern));
    setObjectType(LinkTextObject);
}

bool KivLinkTextFormat::isValid() const
{
    return type() == QTextFormat::CharFormat
        && intProperty(ObjectType) == LinkTextObject
        && boolProperty(IsAnchor)
        // The first name, whether set alone or as a list with setAnchorNames().
        && anchorNames().value(0) == AnchorName;
}

void KivLinkTextFormat::mergeFrom(const QTextFormat &other)
{
    merge(other);
    setLinkProperties();
}
