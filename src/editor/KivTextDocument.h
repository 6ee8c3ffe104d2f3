#ifndef KIVTEXTDOCUMENT_H
#define KIVTEXTDOCUMENT_H

#include <QColor>
#include <QTextDocument>

#include "KivOleHostInterface.h"
#include "editor/KivDocumentResources.h"
#include "objects/KivResourceCacheInterface.h"

class KivDocumentHitTest;
class KivImageThumbHandler;
class KivOleHostGuard;
class KivOleControlHandler;
class KivOleControlInterface;
class KivViewExtras;
class QTextCursor;

/**
 * The document of every KivRichTextBase: no margin, the object handlers for
 * image thumbnails and hosted controls, and the host of those controls.
 */
class KivTextDocument : public QTextDocument, public KivOleHostInterface, public KivResourceCacheInterface
{
    Q_OBJECT
    Q_INTERFACES(KivOleHostInterface KivResourceCacheInterface)

public:
    /** @p parent is the text edit that shows the document. */
    KivTextDocument(QObject *parent, bool oleControlsOnly);
    ~KivTextDocument() override;

    void requestRelayout() override;

    /** Internal: only the tests call it. */
    bool isOleControlsOnly() const { return oleControlsOnly; }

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

    /** Internal: only the tests and benchmarks call these two. */
    KivOleControlHandler *controlHandler() const { return oleControlHandler; }
    KivImageThumbHandler *imageHandler() const { return imageThumbHandler; }

    /** The opt-in settings and state of the view that shows the document, made on first use. */
    KivViewExtras *viewExtras();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private Q_SLOTS:
    void onContentsChanged();
    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void onUndoRedoChanged();

private:
    void installObjectHandlers(QObject *parent);
    QSet<QString> heldResourceNames() const;
    void boundLayoutLengths(int from, int removed, int added);

    const bool oleControlsOnly;
    bool lookingUpCacheOnly = false;
    bool refusingResources = false;
    // The length before the last change: a clear removes all of it at once.
    int knownLength = 1;
    KivDocumentResources resources;
    // The style's link colour when a link was last inserted or recoloured.
    QColor styleLinkColor;
    KivOleControlHandler *oleControlHandler = nullptr;
    KivImageThumbHandler *imageThumbHandler = nullptr;
    // What controls are handed as their host; outlives the document.
    KivOleHostGuard *hostGuard = nullptr;
    KivDocumentHitTest *documentHitTest = nullptr;
    KivViewExtras *extras = nullptr;
};

#endif // KIVTEXTDOCUMENT_H
