#ifndef KIVSELECTIONMIMEDATA_H
#define KIVSELECTIONMIMEDATA_H

#include <QMimeData>

#include "KivQtCompat.h"

#include <memory>

/**
 * A copy payload: the standard forms of a selection, as QTextEdit makes them,
 * plus one form derived from their HTML. Like the standard forms, the derived
 * one is made when it is first read, not when the selection is copied: a copy of
 * a long history costs nothing until something is pasted.
 */
class KivSelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    using Derive = QByteArray (*)(const QString &html);

    /** Takes ownership of @p standard; @p derive makes the @p mimeType form from its HTML. */
    KivSelectionMimeData(QMimeData *standard, const QString &mimeType, Derive derive);
    ~KivSelectionMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, KivQtCompat::MimeDataType type) const override;

private:
    std::unique_ptr<QMimeData> standard;
    const QString derivedType;
    const Derive derive;
};

#endif // KIVSELECTIONMIMEDATA_H
