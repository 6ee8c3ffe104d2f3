#include "KivDocumentLayout.h"

#include <QTextInlineObject>

KivDocumentLayout::KivDocumentLayout(QTextDocument *doc, bool oleControlsOnly)
    : QTextDocumentLayout(doc)
    , oleControlsOnly(oleControlsOnly)
{
}

KivDocumentLayout::~KivDocumentLayout() = default;

void KivDocumentLayout::positionInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format)
{
    // Nothing to place: it takes no room and nothing flows around it.
    if (oleControlsOnly && item.width() == 0 && format.objectType() == QTextFormat::ImageObject)
        return;
    QTextDocumentLayout::positionInlineObject(item, posInDocument, format);
}
