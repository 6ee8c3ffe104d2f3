// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVIMAGETEMPFILE_H
#define KIVIMAGETEMPFILE_H

#include <QImage>
#include <QTemporaryFile>

/**
 * A JPEG file holding a pasted image, in the client's private "ChatEdit" folder.
 *
 * The file is written by the constructor and outlives the object: the document
 * refers to it by name after the paste. Deliberately no Q_OBJECT: the class adds
 * no signals or slots and keeps QTemporaryFile's meta-object.
 */
class KivImageTempFile : public QTemporaryFile
{
public:
    /**
     * Writes @p image as JPEG to a new file with a unique name ending in ".jpg".
     * Transparent parts come out white. On failure (null image, no usable folder,
     * no JPEG writer, a failed write) no file is left behind and isWritten() is false.
     */
    explicit KivImageTempFile(const QImage &image);

    /** Closes the file; it stays on disk. */
    ~KivImageTempFile() override;

    /** Whether the whole image was written and flushed; fileName() names the file then. */
    bool isWritten() const { return written; }

    /**
     * The full path of the written file; empty when none was written. The file
     * is created here rather than by QTemporaryFile, relative to the checked
     * folder, so QTemporaryFile's own name would say nothing.
     */
    QString fileName() const override;

    /** The picture as the file holds it (transparent parts white); null unless isWritten(). */
    QImage writtenImage() const { return writtenPicture; }

private:
    QString writtenName;
    bool written = false;
    QImage writtenPicture;
};

#endif // KIVIMAGETEMPFILE_H
