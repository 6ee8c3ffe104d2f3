#ifndef KIVTEXTDOCUMENT_H
#define KIVTEXTDOCUMENT_H

#include <QTextDocument>

#include "KivOleHostInterface.h"

class KivImageThumbHandler;
class KivOleHostGuard;
class KivOleControlHandler;
class KivOleControlInterface;
class QTextCursor;

/**
 * The document of every KivRichTextBase: no margin, the object handlers for
 * image thumbnails and hosted controls, and the host of those controls.
 */
class KivTextDocument : public QTextDocument, public KivOleHostInterface
{
    Q_OBJECT
    Q_INTERFACES(KivOleHostInterface)

public:
    /** @p parent is the text edit that shows the document. */
    KivTextDocument(QObject *parent, bool oleControlsOnly);
    ~KivTextDocument() override;

    void requestRelayout() override;

    bool isOleControlsOnly() const { return oleControlsOnly; }

    void insertImageThumb(QTextCursor *cursor, const QString &path);
    void insertOleControl(QTextCursor *cursor, KivOleControlInterface *control);
    /** Inserts @p text at @p cursor as link text pointing at @p href. */
    void insertHyperLink(QTextCursor *cursor, const QString &href, const QString &text);

    /** Hides the widgets of all hosted controls until their characters are drawn again. */
    void hideControls();

    /**
     * Lays out again the blocks that hold hosted controls or objects of a
     * client's handler, which measure themselves anew: all that a change of the
     * view's height can change.
     */
    void relayoutObjectBlocks();

    /**
     * What the document holds under @p name, added or loaded earlier, without
     * loading it now when it holds nothing.
     */
    QVariant cachedResource(int type, const QUrl &name);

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

    const bool oleControlsOnly;
    bool lookingUpCacheOnly = false;
    KivOleControlHandler *oleControlHandler = nullptr;
    KivImageThumbHandler *imageThumbHandler = nullptr;
    // What controls are handed as their host; outlives the document.
    KivOleHostGuard *hostGuard = nullptr;
};

#endif // KIVTEXTDOCUMENT_H
