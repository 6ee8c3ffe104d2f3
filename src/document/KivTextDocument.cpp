// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivTextDocument.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QVector>

#include "document/KivOleHostGuard.h"
#include "objects/KivImageThumbFormat.h"
#include "document/KivDocumentHitTest.h"
#include "document/KivLayoutBounds.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivOleControlHandler.h"
#include "trust/KivLinkAddress.h"
#include "objects/KivLinkTextFormat.h"
#include "trust/KivUntrustedPicturePolicy.h"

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

} // namespace

KivTextDocument::KivTextDocument(QObject *parent, bool oleControlsOnly)
    : QTextDocument(parent)
    , oleControlsOnly(oleControlsOnly)
    , itemIndex(this)
    , documentHitTest(new KivDocumentHitTest(this))
{
    setDocumentMargin(0.0);
    installObjectHandlers();
    resources.setHeldNames([this] { return heldResourceNames(); });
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
    oleControlHandler->setReleaseListener(nullptr);
    // The handlers are our children and die right after this body: neither may
    // stay registered with a layout that could still call it. Only our own
    // layout is touched, and only while it lives: a client's layout may have been
    // set and deleted (documentLayout() would hand out the freed one).
    if (ownLayout) {
        ownLayout->unregisterHandler(KivOleControlFormat::OleControlObject);
        ownLayout->unregisterHandler(QTextFormat::ImageObject);
    }
}

void KivTextDocument::installObjectHandlers()
{
    // Children go in the order they were made: the image handler first.
    if (!oleControlsOnly)
        imageThumbHandler = new KivImageThumbHandler(this);
    oleControlHandler = new KivOleControlHandler(this);
    oleControlHandler->setReleaseListener([this](KivOleControlInterface *control) { itemIndex.controlReleased(control); });
    // Qt's own layout, made here; a client's setDocumentLayout() deletes it.
    QAbstractTextDocumentLayout *layout = documentLayout();
    ownLayout = layout;
    layout->registerHandler(KivOleControlFormat::OleControlObject, oleControlHandler);
    if (oleControlsOnly) {
        // Browser mode: images find no control in their format and take no room.
        layout->registerHandler(QTextFormat::ImageObject, oleControlHandler);
    } else {
        layout->registerHandler(QTextFormat::ImageObject, imageThumbHandler);
    }
}

QSet<QString> KivTextDocument::heldResourceNames() const
{
    // The whole document is walked: the store asks only when its budget is
    // reached, never per edit.
    QSet<QString> held;
    auto hold = [this, &held](QString name) {
        if (name.isEmpty())
            return;
        // Looked up as the image handlers look it up, then resolved as resource() resolves it.
        if (name.startsWith(QLatin1String(":/")))
            name.prepend(QLatin1String("qrc"));
        held.insert(KivDocumentResources::heldKey(baseUrl().resolved(QUrl(name, QUrl::TolerantMode))));
    };
    auto holdBackground = [&hold](const QTextFormat &format) {
        hold(format.stringProperty(QTextFormat::BackgroundImageUrl));
    };
    // Qt keeps every format until the document is cleared, with a background's
    // picture in its brush: dropping ours would free nothing, so it stays counted.
    const QVector<QTextFormat> formats = allFormats();
    for (const QTextFormat &format : formats) {
        if (format.background().style() == Qt::TexturePattern)
            holdBackground(format);
    }
    // What the text names. Qt's formats include those no text uses any more,
    // so the text itself is walked.
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        holdBackground(block.blockFormat());
        holdBackground(block.charFormat());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            holdBackground(format);
            if (format.isImageFormat())
                hold(format.toImageFormat().name());
        }
    }
    QVector<QTextFrame *> frames{rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeLast();
        holdBackground(frame->frameFormat());
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column)
                    holdBackground(table->cellAt(row, column).format());
            }
        }
        const QList<QTextFrame *> children = frame->childFrames();
        for (QTextFrame *child : children)
            frames.append(child);
    }
    return held;
}

QVariant KivTextDocument::cachedResource(int type, const QUrl &name)
{
    const QScopedValueRollback<bool> noLoading(lookingUpCacheOnly, true);
    return resource(type, name);
}

QVariant KivTextDocument::loadResource(int type, const QUrl &name)
{
    // A paste that becomes plain text needs nothing its HTML names.
    if (refusingResources)
        return QVariant();
    // Qt's standard loader, which caches what it loads, is never called: it
    // would read a name that was checked once more, block on a FIFO put in its
    // place, and keep pictures beyond any budget.
    const QVariant kept = resources.kept(name);
    if (kept.isValid())
        return kept;
    // The view, a client's subclass perhaps, may supply the resource.
    const QVariant supplied = resourceSupplier ? resourceSupplier(type, name) : QVariant();
    if (lookingUpCacheOnly)
        return supplied;
    if (supplied.isValid()) {
        resources.keep(type, name, supplied);
        return supplied;
    }

    // Pasted or received HTML names images, style sheets and backgrounds: none
    // of them is read from another host. A refusal is not kept, so nothing is
    // kept for such a name and nothing is ever asked of that host.
    if (KivUntrustedPicturePolicy::isRemoteUrl(name))
        return QVariant();
    return resources.load(type, name, localFileOf(name, metaInformation(DocumentUrl)));
}

void KivTextDocument::requestRelayout()
{
    // Laying out from here could re-enter Qt's layout (a control asking from
    // controlSize()), and a control asking at every query would lay out
    // without end.
    if (relayoutQueued || oleControlHandler->isMeasuring())
        return;
    relayoutQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        relayoutQueued = false;
        markContentsDirty(0, characterCount());
    }, Qt::QueuedConnection);
}

KivTextDocument::ObjectCharacter KivTextDocument::objectCharacter(const QTextDocument *doc,
                                                                   const QTextCharFormat &format)
{
    ObjectCharacter character;
    // Link text carries an object type too, but is text.
    const bool control = KivOleControlFormat(format).isValid() || (format.isImageFormat() && KivOleControlFormat(format).control());
    if (!control && !KivImageThumbFormat(format).isValid())
        return character;
    const auto *ours = qobject_cast<const KivTextDocument *>(doc);
    if (control) {
        // Only a control the document hosts: any other pointer may be freed.
        character.control = ours ? ours->oleControlHandler->liveControl(format) : nullptr;
        character.kind = character.control ? ObjectCharacter::Control : ObjectCharacter::Hidden;
        return character;
    }
    // In the browser's mode a plain image takes no room and shows nothing.
    if (ours && ours->oleControlsOnly) {
        character.kind = ObjectCharacter::Hidden;
        return character;
    }
    character.kind = ObjectCharacter::Picture;
    character.picture = format.toImageFormat().name();
    return character;
}

bool KivTextDocument::insertImageThumb(QTextCursor *cursor, const QString &path)
{
    return KivImageThumbHandler::insertImageThumb(cursor, path);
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
    format.setProperty(KivLinkTextFormat::StyleColor, linkColor);
    styleLinkColor = linkColor;
    format.setAnchorHref(href);
    // What claims to be an address never hides characters that reorder or
    // disguise it.
    cursor->insertText(KivLinkAddress::displayForm(text), format);
    cursor->setCharFormat(saved);
}

void KivTextDocument::followStyleLinkColor()
{
    // Only links that took the style's colour of the last insertion follow it: a
    // colour the client chose for a while, in the style or on the text, stays.
    const QColor previous = styleLinkColor;
    const QColor linkColor(QLatin1String(getStyleString("color_link_blue").c_str()));
    styleLinkColor = linkColor;
    if (!previous.isValid() || previous == linkColor)
        return;
    // Gathered first: recolouring merges and splits the fragments being walked.
    QList<QPair<int, int>> ranges;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!KivLinkTextFormat(format).isValid() || !format.hasProperty(KivLinkTextFormat::StyleColor))
                continue;
            const QBrush shown = format.foreground();
            if (format.colorProperty(KivLinkTextFormat::StyleColor) == previous && shown.style() == Qt::SolidPattern
                && shown.color() == previous)
                ranges.append(qMakePair(fragment.position(), fragment.position() + fragment.length()));
        }
    }
    if (ranges.isEmpty())
        return;
    QTextCharFormat recolor;
    recolor.setForeground(QBrush(linkColor, Qt::SolidPattern));
    recolor.setProperty(KivLinkTextFormat::StyleColor, linkColor);
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    for (const QPair<int, int> &range : qAsConst(ranges)) {
        cursor.setPosition(range.first);
        cursor.setPosition(range.second, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(recolor);
    }
    cursor.endEditBlock();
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
    QVector<int> positions = oleControlHandler->remeasuredControlPositions();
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

bool KivTextDocument::dropUninsertablePictures(QTextDocument *doc)
{
    QVector<int> dropped;
    QHash<QString, bool> insertable;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            auto known = insertable.find(name);
            if (known == insertable.end())
                known = insertable.insert(name, KivImageThumbHandler::isInsertablePicture(name));
            for (int at = fragment.position(); !*known && at < fragment.position() + fragment.length(); ++at)
                dropped << at;
        }
    }
    // From the end, so that the positions before stay where they are.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (int i = dropped.size() - 1; i >= 0; --i) {
        cursor.setPosition(dropped.at(i));
        cursor.setPosition(dropped.at(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return !dropped.isEmpty();
}

QString KivTextDocument::plainTextOfHtml(const QString &html)
{
    const QScopedValueRollback<bool> noResources(refusingResources, true);
    return QTextDocumentFragment::fromHtml(html, this).toPlainText();
}

void KivTextDocument::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    // Qt drops its formats and cached resources when the document is cleared
    // (clear(), setHtml(), setPlainText()), and reports that as all of the old
    // length removed at once; what the old content named goes with them.
    if (position == 0 && charsAdded == 0 && charsRemoved >= knownLength && isEmpty())
        resources.clear();
    knownLength = characterCount();
    resources.documentChanged();
    oleControlHandler->documentChanged(position, charsRemoved, charsAdded);
    // After the handler: what a character stands for follows the controls it hosts.
    itemIndex.documentChanged(position, charsRemoved, charsAdded);
}

const KivDocumentItems *KivTextDocument::itemsOf(const QTextDocument *doc)
{
    const auto *ours = qobject_cast<const KivTextDocument *>(doc);
    return ours ? &ours->itemIndex : nullptr;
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

void KivTextDocument::onUndoRedoChanged()
{
    oleControlHandler->releaseUnreachable();
}
