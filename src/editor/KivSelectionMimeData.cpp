#include "KivSelectionMimeData.h"

KivSelectionMimeData::KivSelectionMimeData(QMimeData *standard, const QString &mimeType, Derive derive)
    : standard(standard)
    , derivedType(mimeType)
    , derive(derive)
{
}

KivSelectionMimeData::~KivSelectionMimeData() = default;

QStringList KivSelectionMimeData::formats() const
{
    QStringList list = standard->formats();
    // Forms a receiver set on this object itself come after the copied ones.
    for (const QString &own : QMimeData::formats()) {
        if (!list.contains(own))
            list << own;
    }
    // The standard payload has HTML for every selection that is not empty.
    if (!list.contains(derivedType) && standard->hasHtml())
        list << derivedType;
    return list;
}

bool KivSelectionMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant KivSelectionMimeData::retrieveData(const QString &mimeType, KivQtCompat::MimeDataType type) const
{
    if (QMimeData::formats().contains(mimeType))
        return QMimeData::retrieveData(mimeType, type);
    if (mimeType == derivedType && standard->hasHtml()) {
        const QByteArray bytes = derive(standard->html());
        // Made once; later reads find it among the object's own forms.
        const_cast<KivSelectionMimeData *>(this)->setData(derivedType, bytes);
        return bytes;
    }
    // The standard object keeps its forms as bytes (text as its string); the
    // conversion to what the caller asked for is QMimeData's, as for the original.
    if (!standard->hasFormat(mimeType))
        return QVariant();
    if (mimeType == QLatin1String("text/plain"))
        return standard->text();
    return standard->data(mimeType);
}
