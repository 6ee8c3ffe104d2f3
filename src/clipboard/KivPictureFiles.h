// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVPICTUREFILES_H
#define KIVPICTUREFILES_H

#include <QString>

class QMimeData;
class QTextFormat;
class QUrl;
class QWidget;

/**
 * Pictures as files, on their way in and out of a view: the file a character
 * stands for, the files a dropped list names, and the forms of a copied or
 * dragged picture. Files named by anyone are treated as the picture reader
 * treats them: another host's names are never touched.
 */
class KivPictureFiles
{
public:
    KivPictureFiles() = delete;

    /**
     * The most pictures one drop or paste of a file list inserts: a list from
     * anyone may name thousands, and each is a thumbnail to make and lay out.
     */
    static constexpr int MaxPicturesPerDrop = 100;

    /**
     * The picture file of a character: a thumbnail's image name, or the image
     * name (QTextFormat::ImageName) a hosted control put into its format; empty
     * for every other character.
     */
    static QString pictureOf(const QTextFormat &format);

    /** The local file @p url names; empty for another host's names and other schemes. Touches no file. */
    static QString localFile(const QUrl &url);

    /** Whether @p source lists a file of this machine; no file is touched. */
    static bool namesLocalFile(const QMimeData *source);

    /**
     * New mime data for the picture in the file @p path: its image and its
     * file URL, each given only while the file is a picture
     * (KivImageThumbHandler::isInsertablePicture()), told again when it is
     * read. Empty mime data when @p path is no picture now. The caller owns it.
     */
    static QMimeData *mimeData(const QString &path);

    /**
     * Asks for a file name and saves a copy of the picture file @p path there,
     * byte for byte, read from the descriptor on which it was found to be a
     * picture. The copy is never readable by more than the original: it gets
     * at most the original's permission bits. Returns false when @p path is
     * no picture, the user cancelled or the copy failed.
     */
    static bool saveAs(QWidget *parent, const QString &path);
};

#endif // KIVPICTUREFILES_H
