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
 */
class KivSelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    using Derive = QByteArray (*)(const QString &html);

    /** Holds @p selection; @p derive makes the @p mimeType form from its HTML. */
    KivSelectionMimeData(const QTextDocumentFragment &selection, const QString &mimeType, Derive derive);
    ~KivSelectionMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, KivQtCompat::MimeDataType type) const override;

private:
    QByteArray selectionHtml() const;

    const QTextDocumentFragment selection;
    const QString derivedType;
    const Derive derive;
};

#endif // KIVSELECTIONMIMEDATA_H
