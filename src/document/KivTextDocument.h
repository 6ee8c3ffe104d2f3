// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTEXTDOCUMENT_H
#define KIVTEXTDOCUMENT_H

#include <QColor>
#include <QPointer>
#include <QTextDocument>
#include <QTextFormat>

#include <functional>

#include "KivOleHostInterface.h"
#include "document/KivDocumentItems.h"
#include "document/KivDocumentResources.h"
#include "objects/KivResourceCacheInterface.h"

class KivDocumentHitTest;
class KivImageThumbHandler;
class KivOleHostGuard;
class KivOleControlHandler;
class KivOleControlInterface;
class QAbstractTextDocumentLayout;
class QTextCursor;

/**
 * The document of every KivRichTextBase: no margin, the object handlers for
 * image thumbnails and hosted controls, and the host of those controls.
 *
 * It is the model only: text, objects and their bookkeeping. It knows no view;
 * the view's private object sets what it needs (KivOleControlHandler::setSite(),
 * setResourceSupplier()).
 */
class KivTextDocument : public QTextDocument, public KivOleHostInterface, public KivResourceCacheInterface
{
    Q_OBJECT
    Q_INTERFACES(KivOleHostInterface KivResourceCacheInterface)

public:
    KivTextDocument(QObject *parent, bool oleControlsOnly);
    ~KivTextDocument() override;

    /**
     * Queued: the controls are measured again once the event loop comes round,
     * however many asked meanwhile. A control asking from inside a size query
     * is not heard: the size it returns there is the one laid out.
     */
    void requestRelayout() override;

    /**
     * What answers a resource of the document's HTML before the document's own
     * loading: the view's QTextEdit::loadResource(), which a client may override.
     */
    void setResourceSupplier(std::function<QVariant(int, const QUrl &)> supplier)
    {
        resourceSupplier = std::move(supplier);
    }

    /** Internal: only the tests call it. */
    bool isOleControlsOnly() const { return oleControlsOnly; }

    /** What an object character of the document is, as every reader of it takes it. */
    struct ObjectCharacter
    {
        enum Kind {
            /** Not an object: text, link text, a client's own object. */
            Text,
            /** A hosted control, not released. */
            Control,
            /** A thumbnail the view shows. */
            Picture,
            /** Shown as nothing (a plain image in browser mode, a released control): neither read nor named. */
            Hidden
        };
        Kind kind = Text;
        KivOleControlInterface *control = nullptr;
        /** Picture: the image file's name. */
        QString picture;
    };
    /** The one rule for what a character of @p format stands for in @p doc, any document. */
    static ObjectCharacter objectCharacter(const QTextDocument *doc, const QTextCharFormat &format);

    /** Returns whether a thumbnail was inserted. */
    bool insertImageThumb(QTextCursor *cursor, const QString &path);
    void insertOleControl(QTextCursor *cursor, KivOleControlInterface *control);
    /** Inserts @p text at @p cursor as link text pointing at @p href. */
    void insertHyperLink(QTextCursor *cursor, const QString &href, const QString &text);

    /**
     * Gives link text that still shows the style's colour of the last link
     * insertion the style's colour of now; run when the palette changes, which
     * the style's default link colour follows.
     */
    void followStyleLinkColor();

    /** Hides the widgets of all hosted controls until their characters are drawn again. */
    void hideControls();

    /**
     * Measures the hosted controls again and lays out anew the blocks of those
     * whose size changed, and the blocks of objects of a client's handler: all
     * that a change of the view's height can change.
     */
    void relayoutObjectBlocks();

    QVariant cachedResource(int type, const QUrl &name) override;
    qreal viewPixelRatio() const override { return pixelRatioSource ? pixelRatioSource() : 0.0; }
    /** What tells viewPixelRatio(): the view's screen. */
    void setPixelRatioSource(std::function<qreal()> source) { pixelRatioSource = std::move(source); }

    /**
     * Removes from @p doc (pasted content, not yet inserted) the image objects
     * whose names no thumbnail could be inserted for: only local readable
     * pictures stay. Other image names in peer HTML would reach whoever sends
     * the draft's pictures (an invisible <img src="~/.ssh/id_rsa">). Returns
     * whether anything was removed.
     */
    static bool dropUninsertablePictures(QTextDocument *doc);
    /** The plain text of @p html, parsed without loading anything it names. */
    QString plainTextOfHtml(const QString &html);

    /** The memory the document may keep for the resources its HTML names. */
    qint64 resourceBudget() const { return resources.budget(); }
    /** Sets resourceBudget(); 0 or less puts the default (256 MB) back. */
    void setResourceBudget(qint64 bytes) { resources.setBudget(bytes); }
    /** The memory kept now for those resources. */
    qint64 keptResourceBytes() const { return resources.keptBytes(); }

    /**
     * The widget's hit testing under the mouse; it watches the document it is
     * asked about, this one unless the widget was given another.
     */
    KivDocumentHitTest *hitTest() const { return documentHitTest; }

    /** The links, controls and pictures of the document, followed as it changes. */
    const KivDocumentItems &items() const { return itemIndex; }
    /** The item index of @p doc when it is one of ours, else nullptr. */
    static const KivDocumentItems *itemsOf(const QTextDocument *doc);

    /** Internal: only the tests and benchmarks call these two. */
    KivOleControlHandler *controlHandler() const { return oleControlHandler; }
    KivImageThumbHandler *imageHandler() const { return imageThumbHandler; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private Q_SLOTS:
    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void onUndoRedoChanged();

private:
    void installObjectHandlers();
    QSet<QString> heldResourceNames() const;
    void boundLayoutLengths(int from, int removed, int added);

    const bool oleControlsOnly;
    bool lookingUpCacheOnly = false;
    bool refusingResources = false;
    bool relayoutQueued = false;
    // The length before the last change: a clear removes all of it at once.
    int knownLength = 1;
    KivDocumentResources resources;
    KivDocumentItems itemIndex;
    // The style's link colour when a link was last inserted or recoloured.
    QColor styleLinkColor;
    KivOleControlHandler *oleControlHandler = nullptr;
    KivImageThumbHandler *imageThumbHandler = nullptr;
    // What controls are handed as their host; outlives the document.
    KivOleHostGuard *hostGuard = nullptr;
    KivDocumentHitTest *documentHitTest = nullptr;
    // Our layout, while it lives: a client's setDocumentLayout() deletes it.
    QPointer<QAbstractTextDocumentLayout> ownLayout;
    std::function<QVariant(int, const QUrl &)> resourceSupplier;
    std::function<qreal()> pixelRatioSource;
};

#endif // KIVTEXTDOCUMENT_H
