// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVIMAGETHUMBHANDLER_H
#define KIVIMAGETHUMBHANDLER_H

#include <QImage>

#include "objects/KivTextObjectHandler.h"

class QFile;
class QTextCursor;

/**
 * Measures and draws image objects as thumbnails that fit a 64 x 64 square,
 * cached in the document's resources under the image's URL.
 */
class KivImageThumbHandler : public KivTextObjectHandler
{
    Q_OBJECT

public:
    explicit KivImageThumbHandler(QObject *document);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    /** The thumbnail of the format's picture, or Qt's file icon when it cannot be had. */
    QImage thumbnailImage(QTextDocument *doc, const QTextImageFormat &format) const;
    /**
     * The same, made for a screen of device pixel ratio @p ratio: laid out at the
     * same logical size, with ratio times the pixels, cached per ratio.
     */
    QImage thumbnailImage(QTextDocument *doc, const QTextImageFormat &format, double ratio) const;
    /**
     * The factor that makes a picture of @p size fit the thumbnail square, in
     * (0, 1]. Public for the tests and benchmarks.
     */
    double thumbnailScale(const QSize &size) const;

    /** Inserts a thumbnail of the image file @p path at @p cursor; false, inserting nothing, when it is no readable image. */
    static bool insertImageThumb(QTextCursor *cursor, const QString &path);
    /**
     * Inserts a thumbnail of each picture file that @p paths name at @p cursor,
     * as insertImageThumb() does, but in one edit step (one layout, one undo),
     * each distinct name opened and decoded once, and no more than
     * @p maxPictures thumbnails; names after the one that reaches the cap are
     * not looked at. Returns how many were inserted.
     */
    static int insertImageThumbs(QTextCursor *cursor, const QStringList &paths, int maxPictures);
    /**
     * Whether @p path is a picture: a local regular file holding a raster
     * picture within the limits that decodes, which is what insertImageThumb()
     * inserts a thumbnail for. The one test for every use of a file as a
     * picture (thumbnails, pasted image names, picture actions, copies, drags).
     */
    static bool isInsertablePicture(const QString &path);
    /**
     * Opens @p path as @p file when isInsertablePicture() holds, telling it on
     * that descriptor, and leaves the file at its start: whatever is read from
     * @p file then is the picture that was checked, even when the name is
     * changed meanwhile. False, with @p file closed, otherwise.
     */
    static bool openPicture(const QString &path, QFile *file);

    /**
     * Puts the thumbnail of @p picture, the picture of the image named @p name,
     * in @p doc's resources where thumbnailImage() looks first, so that the
     * picture is not read again. Does nothing where @p doc shows no thumbnails.
     */
    static void cacheThumbnail(QTextDocument *doc, const QString &name, const QImage &picture);
    /**
     * Inserts a thumbnail of @p picture, already written to the image file
     * @p name, at @p cursor, as insertImageThumb() does but without reading the
     * file again.
     */
    static void insertPicture(QTextCursor *cursor, const QString &name, const QImage &picture);

private:
    static void insertThumbFormat(QTextCursor *cursor, const QString &name, const QSize &fullSize);
    /** The device pixel ratio @p doc is painted at next. */
    static double paintRatio(QTextDocument *doc);
};

#endif // KIVIMAGETHUMBHANDLER_H
