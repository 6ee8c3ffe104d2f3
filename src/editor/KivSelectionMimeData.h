#ifndef KIVSELECTIONMIMEDATA_H
#define KIVSELECTIONMIMEDATA_H

#include <QMimeData>

#include <memory>

/**
 * A copy payload: the standard forms of a selection, as QTextEdit makes them,
 * plus one form derived from their HTML. Like the standard forms, the derived
 * one is made when it is first read, not when the selection is copied: a copy of
 * a long history costs nothing until something is pasted.
 *
 * It may also stand for a picture file (its image, read only when asked for, and
 * its URL), and give a plain text in which each object stands as a given text.
 */
class KivSelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    using Derive = QByteArray (*)(const QString &html);

    /**
     * Takes ownership of @p standard; @p derive makes the @p mimeType form from
     * its HTML. Without @p derive there is no derived form.
     */
    KivSelectionMimeData(QMimeData *standard, const QString &mimeType = QString(), Derive derive = nullptr);
    ~KivSelectionMimeData() override;

    /**
     * Offers the picture in the file @p path as "image/png" (and as Qt's own
     * image form when @p qtImage is set), read through the untrusted-picture
     * rules when first asked for, and the file as "text/uri-list".
     */
    void setPicture(const QString &path, bool qtImage);

    /**
     * The plain text replaces the object replacement characters of the standard
     * text, in order, by @p texts; when their number differs they are dropped.
     */
    void setObjectTexts(const QStringList &texts);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QVariant::Type type) const override;

private:
    std::unique_ptr<QMimeData> standard;
    QStringList pictureFormats() const;

    const QString derivedType;
    const Derive derive;
    QString picturePath;
    bool offerQtImage = false;
    bool replaceObjects = false;
    QStringList objectTexts;
};

#endif // KIVSELECTIONMIMEDATA_H
