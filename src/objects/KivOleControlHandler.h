// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVOLECONTROLHANDLER_H
#define KIVOLECONTROLHANDLER_H

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>

#include "objects/KivTextObjectHandler.h"

#include <functional>
#include <vector>

class KivOleControlInterface;
class KivOleHostInterface;
class QTextCursor;
class QWidget;

/**
 * Where the widgets of a document's controls are shown: the view half of
 * control placement, which the control handler calls and never looks into.
 */
class KivControlSite
{
public:
    virtual ~KivControlSite() = default;

    /** The width a control may take, in pixels. */
    virtual qreal controlWidth() const = 0;
    /** Whether document position @p position lies inside the view's selection. */
    virtual bool isSelected(int position) const = 0;
    /** @p widget's character is drawn at @p rect, in document coordinates. */
    virtual void placeWidget(QWidget *widget, const QRectF &rect) = 0;
    /** @p widget waits hidden, off the viewport, until its character is drawn. */
    virtual void parkWidget(QWidget *widget) = 0;
    /** Hides the widgets placed so far until their characters are drawn again. */
    virtual void hideWidgets() = 0;
    /** @p widget is being destroyed: nothing may reach it any more. */
    virtual void forgetWidget(const QObject *widget) = 0;
};

/**
 * The model half of hosted controls: which control each object character stands
 * for, the size the layout was given for it, and when a control is released.
 *
 * A control is released once nothing can bring its character back: all its
 * characters left the document and no undo or redo step holds one, or its widget
 * vanished. A released control is never called again, and a character that still
 * names it (a copy kept by the client) draws and measures nothing. The widgets go
 * to a KivControlSite, the view's; without one no control is taken.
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

    explicit KivOleControlHandler(QTextDocument *document);
    ~KivOleControlHandler() override;

    /** Where widgets are shown; nullptr when no view shows the document. */
    void setSite(KivControlSite *site);
    /** Told of every release, after it. */
    void setReleaseListener(std::function<void(KivOleControlInterface *)> listener) { onRelease = std::move(listener); }

    /** Inserts @p control at @p cursor as one object character; nothing for a null control. */
    void insertControl(QTextCursor *cursor, KivOleControlInterface *control, KivOleHostInterface *host);
    void hideControls();

    /**
     * The document replaced [@p from, @p from + @p removed) by @p added
     * characters (QTextDocument::contentsChange): controls whose characters
     * went are hidden, and released when nothing can bring them back.
     */
    void documentChanged(int from, int removed, int added);
    /** Releases the hidden controls of removed characters once the document can no longer undo their removal. */
    void releaseUnreachable();

    /**
     * Asks every control for its size again and returns the positions of the
     * characters of those whose size differs from what the layout was given,
     * in document order.
     */
    QVector<int> remeasuredControlPositions();

    /** Whether a call of the host comes from inside one of our size queries. */
    bool isMeasuring() const { return measuring > 0; }

    /** The hosted, not released control that @p format names, or nullptr; nothing is called on it. */
    KivOleControlInterface *liveControl(const QTextFormat &format) const;

    /** The control of @p widget or of a widget inside it, or nullptr. */
    KivOleControlInterface *controlOf(const QWidget *widget) const;
    /** The document position of a character of @p control, the one drawn last where known; -1 for none. */
    int positionOf(KivOleControlInterface *control) const;
    /** The widget of @p control while it is not released, else nullptr. */
    QWidget *widgetOf(KivOleControlInterface *control) const;

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    /**
     * Names the widget of @p control for screen readers by the control's
     * describe() when it names itself nothing (a frame of labels); a name of its
     * own, given by the client or its text, stays.
     */
    void nameByDescription(KivOleControlInterface *control);

    /** The controls inserted so far and not released, in insertion order. Internal: only the tests call it. */
    const QList<KivOleControlInterface *> &controls() const { return controlList; }

private:
    struct Placement
    {
        int position;
        KivOleControlInterface *control;
    };
    struct Entry
    {
        QPointer<QWidget> widget;
        int id = 0;
        // The accessible name last given to the widget from describe().
        QString describedName;
    };

    bool holdsControl(int posInDocument, KivOleControlInterface *control) const;
    void detach(KivOleControlInterface *control);
    void release(KivOleControlInterface *control, bool reuseId);
    void widgetVanished(KivOleControlInterface *control, const QObject *widget);
    std::vector<Placement> placementsIn(int from, int to) const;
    QSizeF measure(KivOleControlInterface *control);

    QTextDocument *const document;
    KivControlSite *site = nullptr;
    QList<KivOleControlInterface *> controlList;
    // Every control not released: its widget and the id its characters carry.
    QHash<KivOleControlInterface *, Entry> entries;
    QHash<const QObject *, KivOleControlInterface *> byWidget;
    // Document position each control's widget was last placed for.
    QHash<KivOleControlInterface *, int> placedAt;
    // The size the layout was last given for each control.
    QHash<KivOleControlInterface *, QSizeF> measured;
    // Every character of a listed control, by position.
    std::vector<Placement> placements;
    // Listed controls whose characters are all gone, hidden until released.
    QSet<KivOleControlInterface *> detached;
    // Ids of released controls no character carries any more: a new control
    // takes one, so that its format can be one Qt already keeps.
    QVector<int> freeIds;
    int nextId = 0;
    int measuring = 0;
    std::function<void(KivOleControlInterface *)> onRelease;
};

#endif // KIVOLECONTROLHANDLER_H
