#ifndef KIVTEXTDOCUMENT_H
#define KIVTEXTDOCUMENT_H

#include <QTextDocument>

#include "KivOleHostInterface.h"
#include "objects/KivResourceCacheInterface.h"

class KivDocumentHitTest;
class KivImageThumbHandler;
class KivOleHostGuard;
class KivOleControlHandler;
class KivOleControlInterface;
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

    void insertImageThumb(QTextCursor *cursor, const QString &path);
    void insertOleControl(QTextCursor *cursor, KivOleControlInterface *control);
    /** Inserts @p text at @p cursor as link text pointing at @p href. */
    void insertHyperLink(QTextCursor *cursor, const QString &href, const QString &text);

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
     * The widget's hit testing under the mouse; it watches the document it is
     * asked about, this one unless the widget was given another.
     */
    KivDocumentHitTest *hitTest() const { return documentHitTest; }

    /** Internal: only the tests and benchmarks call these two. */
    KivOleControlHandler *controlHandler() const { return oleControlHandler; }
    KivImageThumbHandler *imageHandler() const { return imageThumbHandler; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private Q_SLOTS:
    void onContentsChanged();
    void onContentsChange(int from, int removed, int added);
    void onUndoRedoChanged();

private:
    void installObjectHandlers(QObject *parent);
    void boundLayoutLengths(int from, int removed, int added);

    const bool oleControlsOnly;
    bool lookingUpCacheOnly = false;
    KivOleControlHandler *oleControlHandler = nullptr;
    KivImageThumbHandler *imageThumbHandler = nullptr;
    // What controls are handed as their host; outlives the document.
    KivOleHostGuard *hostGuard = nullptr;
    KivDocumentHitTest *documentHitTest = nullptr;
};

#endif // KIVTEXTDOCUMENT_H
