// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef DEMOPICTURES_H
#define DEMOPICTURES_H

#include <QString>
#include <QTemporaryDir>

/**
 * The pictures of the demo conversation, drawn at start-up into a private
 * temporary folder that disappears with this object.
 *
 * They come in the shapes a chat sees: a landscape photo, a wide banner, a tall
 * portrait, a square, a chart and an icon smaller than a thumbnail; JPEG and PNG.
 */
class DemoPictures
{
public:
    enum Picture { Sunset, Banner, Portrait, Square, Chart, Icon, PictureCount };

    DemoPictures();
    ~DemoPictures();

    /** Whether the folder could be made and every picture written. */
    bool isValid() const { return m_valid; }
    /** The full path of @p picture. */
    QString path(Picture picture) const;
    /** The private folder; it is removed with this object. */
    QString folder() const { return m_dir.path(); }

private:
    bool write(Picture picture);

    QTemporaryDir m_dir;
    bool m_valid = false;
};

#endif // DEMOPICTURES_H
