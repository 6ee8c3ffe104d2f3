#include "KivTextDocument.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextEdit>

#include "editor/KivDocumentLayout.h"
#include "editor/KivOleHostGuard.h"
#include "objects/KivImageThumbFormat.h"
#include "editor/KivDocumentHitTest.h"
#include "editor/KivLayoutBounds.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivOleControlHandler.h"
#include "objects/KivPictureReader.h"
#include "objects/KivLinkAddress.h"
#include "objects/KivLinkTextFormat.h"

#include "StyleStrings.h"

namespace {

// The file QTextDocument::loadResource reads for name, resolved the way it
// resolves it: against the document's own URL, or the working directory.
QString localFileOf(const QUrl &name, const QString &documentUrl)
{
    QUrl resourceUrl = name;
    if (name.isRelative()) {
        const QUrl currentUrl(documentUrl);
        if (!(currentUrl.isRelative()
              || (currentUrl.scheme() == QLatin1String("file")
                  && !QFileInfo(currentUrl.toLocalFile()).isAbsolute()))
            || (name.hasFragment() && name.path().isEmpty())) {
            resourceUrl = currentUrl.resolved(name);
        } else {
            const QFileInfo current(currentUrl.toLocalFile());
            if (current.exists())
                resourceUrl = QUrl::fromLocalFile(current.absolutePath() + QDir::separator()).resolved(name);
            else if (currentUrl.isEmpty())
                resourceUrl.setScheme(QStringLiteral("file"));
        }
    }
    return resourceUrl.toLocalFile();
}

// The payload of a data: URL, decoded as QTextDocument decodes it.
bool dataUrlPayload(const QUrl &url, QByteArray *payload)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0 || !url.host().isEmpty())
        return false;
    QByteArray data = QByteArray::fromPercentEncoding(url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const int comma = data.indexOf(',');
    if (comma < 0)
        return false;
    *payload = data.mid(comma + 1);
    if (data.left(comma).trimmed().toLower().endsWith(";base64"))
        *payload = QByteArray::fromBase64(*payload);
    return true;
}

bool isAcceptablePicture(QIODevice *device)
{
    QImageReader reader(device);
    return KivPictureReader::checkedSize(reader).isValid();
}

} // namespace

KivTextDocument::KivTextDocument(QObject *parent, bool oleControlsOnly)
    : QTextDocument(parent)
    , oleControlsOnly(oleControlsOnly)
    , documentHitTest(new KivDocumentHitTest(this))
{
    setDocumentMargin(0.0);
    installObjectHandlers(parent);
    connect(this, &QTextDocument::contentsChanged, this, &KivTextDocument::onContentsChanged);
    // contentsChange comes before the layout hears of a change, whatever made
    // it (setHtml, insertHtml, a paste, a cursor): the one place where every
    // length can be bounded before Qt lays it out.
    connect(this, &QTextDocument::contentsChange, this, &KivTextDocument::boundLayoutLengths);
    // After the bounding: the controls are followed in the content as it stays.
    connect(this, &QTextDocument::contentsChange, this, &KivTextDocument::onContentsChange);
    connect(this, &QTextDocument::undoAvailable, this, &KivTextDocument::onUndoRedoChanged);
    connect(this, &QTextDocument::redoAvailable, this, &KivTextDocument::onUndoRedoChanged);
    // The margin is recorded as an edit: a new widget would report a change and
    // offer an undo step that nobody made.
    clearUndoRedoStacks();
    setModified(false);
}

KivTextDocument::~KivTextDocument()
{
    // A control may call its host after the view is gone.
    KivOleHostGuard::revoke(hostGuard);
    hostGuard = nullptr;
    // Nothing that the QTextDocument part does as it goes may reach the handler.
    QObject::disconnect(this, nullptr, this, nullptr);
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
    setDocumentLayout(new KivDocumentLayout(this, oleControlsOnly));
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
    // The text edit, a client's subclass perhaps, may still supply the picture:
    // only the standard file loading is left out.
    if (lookingUpCacheOnly) {
        auto *edit = qobject_cast<QTextEdit *>(parent());
        return edit ? edit->loadResource(type, name) : QVariant();
    }

    // Pasted or received HTML names images, style sheets and backgrounds: none
    // of them is read from another host. A refusal is not cached, so nothing is
    // kept for such a name and nothing is ever asked of that host.
    if (KivPictureReader::isRemoteUrl(name))
        return QVariant();
    const QString file = localFileOf(name, metaInformation(DocumentUrl));
    if (!file.isEmpty()) {
        if (KivPictureReader::isRemoteName(file))
            return QVariant();
        // A FIFO would block the open and a device would never end: of what
        // exists, only regular files are read.
        if (QFileInfo::exists(file) && !KivPictureReader::isRegularFile(file))
            return QVariant();
        // The standard loader decodes a picture whole: its header is read first.
        if (type == ImageResource && QFileInfo::exists(file)) {
            QFile picture(file);
            if (!picture.open(QIODevice::ReadOnly) || !isAcceptablePicture(&picture))
                return QVariant();
        }
    } else if (type == ImageResource) {
        QByteArray payload;
        if (dataUrlPayload(name, &payload)) {
            QBuffer picture(&payload);
            if (!picture.open(QIODevice::ReadOnly) || !isAcceptablePicture(&picture))
                return QVariant();
        }
    }
    // Local files keep the standard behaviour: the text edit's own loader
    // first, then the file, cached by the document.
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
    if (!hostGuard)
        hostGuard = new KivOleHostGuard(this);
    oleControlHandler->insertControl(cursor, control, hostGuard);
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
    // What claims to be an address never hides characters that reorder or
    // disguise it.
    cursor->insertText(KivLinkAddress::displayForm(text), format);
    cursor->setCharFormat(saved);
}

void KivTextDocument::hideControls()
{
    oleControlHandler->hideControls();
}

namespace {

// An object character whose handler is not ours (a client's): its size may
// change at any time, as a control's may.
bool isForeignObjectType(int type)
{
    return type != QTextFormat::NoObject && type != QTextFormat::ImageObject
        && type != KivOleControlFormat::OleControlObject && type != KivLinkTextFormat::LinkTextObject;
}

} // namespace

void KivTextDocument::relayoutObjectBlocks()
{
    QVector<int> positions = oleControlHandler->remeasuredControlPositions(this);
    // Only a document whose formats name such an object is searched for them.
    bool foreign = false;
    for (const QTextFormat &format : allFormats())
        foreign = foreign || (format.isCharFormat() && isForeignObjectType(format.objectType()));
    if (foreign) {
        for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                if (isForeignObjectType(it.fragment().charFormat().objectType())) {
                    positions.append(it.fragment().position());
                    break;
                }
            }
        }
        std::sort(positions.begin(), positions.end());
    }

    // Neighbouring blocks go as one range: each range is one pass of the layout.
    int start = -1;
    int end = -1;
    for (const int position : qAsConst(positions)) {
        if (position < end)
            continue;
        const QTextBlock block = findBlock(position);
        if (!block.isValid())
            continue;
        if (block.position() != end) {
            if (start >= 0)
                markContentsDirty(start, end - start);
            start = block.position();
        }
        end = block.position() + block.length();
    }
    if (start >= 0)
        markContentsDirty(start, end - start);
}

void KivTextDocument::boundLayoutLengths(int from, int removed, int added)
{
    Q_UNUSED(removed)
    if (added <= 0 || !KivLayoutBounds::clampDocument(this, from, added))
        return;
    // The clamping was laid out as an edit of its own: the layout that follows
    // this signal must still cover all of the change, not only what was clamped.
    markContentsDirty(from, added);
}

void KivTextDocument::onContentsChanged()
{
    if (isEmpty())
        oleControlHandler->clearControls();
}

void KivTextDocument::onContentsChange(int from, int removed, int added)
{
    oleControlHandler->documentChanged(this, from, removed, added);
}

void KivTextDocument::onUndoRedoChanged()
{
    oleControlHandler->releaseUnreachable(this);
}
