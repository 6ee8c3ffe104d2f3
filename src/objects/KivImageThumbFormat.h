// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVIMAGETHUMBFORMAT_H
#define KIVIMAGETHUMBFORMAT_H

#include <QTextImageFormat>

/**
 * The character format of an image thumbnail: an image format naming the file,
 * plus the factor by which the thumbnail is reduced from the full picture.
 */
class KivImageThumbFormat : public QTextImageFormat
{
public:
    enum Property {
        /** double: thumbnail size / picture size, in (0, 1]. */
        ImageZoomScale = QTextFormat::UserProperty + 3
    };

    KivImageThumbFormat();
    explicit KivImageThumbFormat(const QTextFormat &other);

    /** A character format whose object type is ImageObject; the name is not looked at. */
    bool isValid() const;

    /** The stored zoom scale, or 0.0 when there is none. */
    double zoomScale() const;
    void setZoomScale(double scale);
};

#endif // KIVIMAGETHUMBFORMAT_H
