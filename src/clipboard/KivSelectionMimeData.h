// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVSELECTIONMIMEDATA_H
#define KIVSELECTIONMIMEDATA_H

#include <QMimeData>
#include <QTextDocumentFragment>

#include "KivQtCompat.h"

/**
 * A copy payload: the selection as plain text and HTML, as QTextEdit makes
 * them, plus one form derived from its HTML. Like QTextEdit's forms, each is
 * made when it is first read, not when the selection is copied: a copy of a
 * long history costs nothing until something is pasted.
 *
 * QTextEdit's OpenDocument form is not offered: its writer loads the picture
 * of every image name in the selection by that name, which in text from
 * strangers may be a FIFO, a share on another host or a private file.
 *
 * It may also stand for a picture file (its image and its URL, each given
 * only while the file is still a picture when asked for), and give a plain text in
 * which each object stands as a given text.
 */
class KivSelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    using Derive = QByteArray (*)(const QString &html);

    /**
     * Holds @p selection; @p derive makes the @p mimeType form from its HTML.
     * An empty selection gives no forms of its own.
     */
    KivSelectionMimeData(const QTextDocumentFragment &selection, const QString &mimeType, Derive derive);
    ~KivSelectionMimeData() override;

    /**
     * Offers the picture in the file @p path as "image/png" (and as Qt's own
     * image form when @p qtImage is set) and the file as "text/uri-list".
     * The caller tells first that @p path is a picture.
     */
    void setPicture(const QString &path, bool qtImage);

    /**
     * The plain text replaces the object replacement characters of the
     * selection's text, in order, by @p texts; when their number differs they
     * are dropped.
     */
    void setObjectTexts(const QStringList &texts);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, KivQtCompat::MimeDataType type) const override;

private:
    QByteArray selectionHtml() const;
    QStringList pictureFormats() const;
    QVariant pictureForm(const QString &mimeType) const;
    QString plainText() const;

    const QTextDocumentFragment selection;
    const QString derivedType;
    const Derive derive;
    QString picturePath;
    bool offerQtImage = false;
    bool replaceObjects = false;
    QStringList objectTexts;
};

#endif // KIVSELECTIONMIMEDATA_H
