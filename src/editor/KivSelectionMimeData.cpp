/*
 * Offers a copied selection under several MIME types and makes the bytes only on a read. formats()
 * announces the types from the selection without making anything, and retrieveData() makes what is
 * asked for. The HTML and the form derived from it are stored with setData() on first read and
 * served from there later; plain text and Markdown are made again each time. An empty selection
 * leaves only the forms set on the object itself.
 */
#include "KivSelectionMimeData.h"

namespace {

QString htmlType()
{
    return QStringLiteral("text/html");
}

QString textType()
{
    return QStringLiteral("text/plain");
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_CONFIG(textmarkdownwriter)
QString markdownType()
{
    return QStringLiteral("text/markdown");
}
#endif

} // namespace

KivSelectionMimeData::KivSelectionMimeData(const QTextDocumentFragment &selection, const QString &mimeType,
                                           Derive derive)
    : selection(selection)
    , derivedType(mimeType)
    , derive(derive)
{
}

KivSelectionMimeData::~KivSelectionMimeData() = default;

QStringList KivSelectionMimeData::formats() const
{
    QStringList list;
    if (!selection.isEmpty())
        list << textType() << htmlType();
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_CONFIG(textmarkdownwriter)
    // Qt 6's text edit copies Markdown as well.
    if (!selection.isEmpty())
        list << markdownType();
#endif
    if (!selection.isEmpty())
        list << derivedType;
    // Forms a receiver set on this object itself come after the copied ones.
    for (const QString &own : QMimeData::formats()) {
        // A form stored by an earlier read is already in the list and must not appear twice.
        if (!list.contains(own))
            list << own;
    }
    return list;
}

bool KivSelectionMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QByteArray KivSelectionMimeData::selectionHtml() const
{
    // Made once; later reads find it among the object's own forms.
    if (!QMimeData::formats().contains(htmlType()))
        const_cast<KivSelectionMimeData *>(this)->setData(htmlType(), KivQtCompat::utf8Html(selection).toUtf8());
    return QMimeData::data(htmlType());
}

QVariant KivSelectionMimeData::retrieveData(const QString &mimeType, KivQtCompat::MimeDataType type) const
{
    // Stored forms must come first: selectionHtml() ends in data(), which comes back here and
    // would otherwise recurse without end. It also lets a form set from outside win over the
    // selection.
    if (QMimeData::formats().contains(mimeType))
        return QMimeData::retrieveData(mimeType, type);
    if (selection.isEmpty())
        return QVariant();
    if (mimeType == htmlType())
        return selectionHtml();
    if (mimeType == derivedType) {
        const QByteArray bytes = derive(QString::fromUtf8(selectionHtml()));
        const_cast<KivSelectionMimeData *>(this)->setData(derivedType, bytes);
        return bytes;
    }
    if (mimeType == textType())
        return selection.toPlainText();
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_CONFIG(textmarkdownwriter)
    if (mimeType == markdownType())
        return selection.toMarkdown().toUtf8();
#endif
    return QVariant();
}
