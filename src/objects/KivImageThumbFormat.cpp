// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivImageThumbFormat.h"

#include "KivQtCompat.h"

#include <QVariant>

// Stores the thumbnail's scale as a custom property, which copies and merges of the character
// format carry along.
KivImageThumbFormat::KivImageThumbFormat() = default;

KivImageThumbFormat::KivImageThumbFormat(const QTextFormat &other)
    : QTextImageFormat(other)
{
}

bool KivImageThumbFormat::isValid() const
{
    // A format converted from plain text has object type 0 and fails here.
    return type() == QTextFormat::CharFormat && intProperty(ObjectType) == QTextFormat::ImageObject;
}

double KivImageThumbFormat::zoomScale() const
{
    QVariant value = property(ImageZoomScale);
    if (value.userType() == QMetaType::Double)
        return value.toDouble();
    // A value that cannot become a double reads as 0.0, below the valid range.
    if (!KivQtCompat::convert(value, QMetaType::Double))
        return 0.0;
    return value.toDouble();
}

void KivImageThumbFormat::setZoomScale(double scale)
{
    setProperty(ImageZoomScale, QVariant(scale));
}
