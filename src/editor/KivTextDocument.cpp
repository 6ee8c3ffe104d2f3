#include "KivTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QScopedValueRollback>
#include <QTextEdit>

#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivOleControlHandler.h"
#include "views/KivLinkTextFormat.h"

#include "StyleStrings.h"

KivTextDocument::KivTextDocument(QObject *parent, bool oleControlsOnly)
    : QTextDocument(parent)
    , oleControlsOnly(oleControlsOnly)
{
    setDocumentMargin(0.0);
    installObjectHandlers(parent);
    connect(this, &QTextDocument::contentsChanged, this, &KivTextDocument::onContentsChanged);
}

KivTextDocument::~KivTextDocument()
{
    // The control handler is a child of the text edit and outlives the document,
    // the image handler is our child and dies right after this body: neither may
    // stay registered with a layout that could still call it.
    QAbstractTextDocumentLayout *layout = documentLayout();
    layout->unregisterHandler(KivOleControlFormat::OleControlObject);
    layout->unregisterHandler(QTextFormat::ImageObject);
}

void KivTextDocument::installObjectHandlers(QObject *parent)
{
    // The control handler belongs to the text edit; a document made without a
    // parent keeps it itself rather than leak it.
    oleControlHandler = new KivOleControlHandler(parent ? parent : this);
    QAbstractTextDocumentLayout *layout = documentLayout();
    layout->registerHandler(KivOleControlFormat::OleControlObject, oleControlHandler);
    if (oleControlsOnly) {
        // Browser mode: images find no control in their format and take no room.
        layout->registerHandler(QTextFormat::ImageObject, oleControlHandler);
    } else {
        imageThumbHandler = new KivImageThumbHandler(this);
        layout->registerHandler(QTextFormat::ImageObject, imageThumbHandler);
    }
}

QVariant KivTextDocument::cachedResource(int type, const QUrl &name)
{
    const QScopedValueRollback<bool> noLoading(lookingUpCacheOnly, true);
    return resource(type, name);
}

QVariant KivTextDocument::loadResource(int type, const QUrl &name)
{
    // A thumbnail is made from its file once and replaces the picture in the
    // resources; the standard loader would keep a full-size pixmap of every
    // picture beside it for the document's life.
    if (lookingUpCacheOnly)
        return QVariant();
    return QTextDocument::loadResource(type, name);
}

void KivTextDocument::requestRelayout()
{
    // QTextEdit lays its document out again whenever the wrap value is set,
    // also when it does not change.
    if (auto *edit = qobject_cast<QTextEdit *>(parent()))
        edit->setLineWrapColumnOrWidth(edit->lineWrapColumnOrWidth());
}

void KivTextDocument::insertImageThumb(QTextCursor *cursor, const QString &path)
{
    KivImageThumbHandler::insertImageThumb(cursor, path);
}

void KivTextDocument::insertOleControl(QTextCursor *cursor, KivOleControlInterface *control)
{
    oleControlHandler->insertControl(cursor, control, this);
}

void KivTextDocument::insertHyperLink(QTextCursor *cursor, const QString &href, const QString &text)
{
    const QTextCharFormat saved = cursor->charFormat();
    KivLinkTextFormat format;
    format.mergeFrom(saved);
    // The style's value replaces the blue even when QColor cannot parse it.
    const QColor linkColor(QLatin1String(getStyleString("color_link_blue").c_str()));
    format.setForeground(QBrush(linkColor, Qt::SolidPattern));
    format.setAnchorHref(href);
    cursor->insertText(text, format);
    cursor->setCharFormat(saved);
}

void KivTextDocument::hideControls()
{
    oleControlHandler->hideControls();
}

void KivTextDocument::onContentsChanged()
{
    if (isEmpty())
        oleControlHandler->clearControls();
}
