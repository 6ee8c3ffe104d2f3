#ifndef KIVOLECONTROLHANDLER_H
#define KIVOLECONTROLHANDLER_H

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include "objects/KivTextObjectHandler.h"

#include <vector>

class KivOleControlInterface;
class KivOleHostInterface;
class QTextCursor;
class QTextEdit;

/**
 * Places the widgets of hosted controls where the layout puts their object
 * characters. It paints nothing.
 *
 * Only the widgets of controls near the visible area are children of the
 * viewport: Qt moves every child of the viewport at every scroll, shown or not.
 * The others wait, hidden, in a parking widget of the text edit until their
 * characters are drawn. The handler follows where each control's characters
 * are, so that a control whose characters leave the document is hidden at once
 * and released once the document cannot bring it back.
 */
class KivOleControlHandler : public KivTextObjectHandler
{
    Q_OBJECT

public:
    /**
     * The width of an image without a control in browser mode: the layout's
     * smallest unit, which draws nothing and takes no room.
     */
    static constexpr qreal NoRoomWidth = 1.0 / 64;

    /** @p parent is the text edit that shows the document. */
    explicit KivOleControlHandler(QObject *parent);

    /** Inserts @p control at @p cursor as one object character; nothing for a null control. */
    void insertControl(QTextCursor *cursor, KivOleControlInterface *control, KivOleHostInterface *host);
    void hideControls();
    void clearControls();

    /**
     * The document replaced [@p from, @p from + @p removed) by @p added
     * characters (QTextDocument::contentsChange): controls whose characters
     * went are hidden, and released when nothing can bring them back.
     */
    void documentChanged(QTextDocument *doc, int from, int removed, int added);
    /** Releases the hidden controls of removed characters once @p doc can no longer undo their removal. */
    void releaseUnreachable(QTextDocument *doc);

    /**
     * Asks every control of @p doc for its size again and returns the positions
     * of the characters of those whose size differs from what the layout was
     * given, in document order.
     */
    QVector<int> remeasuredControlPositions(QTextDocument *doc);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    /**
     * Names the widget of @p control for screen readers by the control's
     * describe() when it names itself nothing (a frame of labels); a name of its
     * own, given by the client or its text, stays.
     */
    static void nameByDescription(KivOleControlInterface *control);

    /** The controls inserted so far and not released, in insertion order. Internal: only the tests call it. */
    const QList<KivOleControlInterface *> &controls() const { return controlList; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placement
    {
        int position;
        KivOleControlInterface *control;
    };

    bool isSelected(int posInDocument);
    bool holdsControl(QTextDocument *doc, int posInDocument, KivOleControlInterface *control) const;
    QWidget *parking();
    void park(KivOleControlInterface *control);
    void parkFarControls();
    void release(KivOleControlInterface *control);
    std::vector<Placement> placementsIn(QTextDocument *doc, int from, int to) const;
    QSizeF measure(QTextDocument *doc, KivOleControlInterface *control) const;

    QTextEdit *textEdit;
    QWidget *viewport;
    QList<KivOleControlInterface *> controlList;
    // Document position each control's widget was last placed for.
    QHash<KivOleControlInterface *, int> placedAt;
    // The size the layout was last given for each control.
    QHash<KivOleControlInterface *, QSizeF> measured;
    // Every character of a listed control, by position.
    std::vector<Placement> placements;
    // Listed controls whose characters are all gone, hidden until released.
    QSet<KivOleControlInterface *> detached;
    // The controls of controlList, for lookups.
    QSet<KivOleControlInterface *> listed;
    // Controls whose widgets are children of the viewport.
    QSet<KivOleControlInterface *> live;
    QPointer<QWidget> parkingWidget;
};

#endif // KIVOLECONTROLHANDLER_H
