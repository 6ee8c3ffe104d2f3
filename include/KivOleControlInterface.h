// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVOLECONTROLINTERFACE_H
#define KIVOLECONTROLINTERFACE_H

#include <QMetaType>
#include <QSizeF>
#include <QString>

class KivOleHostInterface;
class QTextCharFormat;
class QWidget;

/**
 * A live control that a client hosts in the text flow of a view.
 *
 * The client implements this interface and inserts the control with
 * KivRichTextBrowserView::insertOleControl(). The control stands in the text as
 * one object character; its widget becomes a child of the view's viewport and is
 * moved to where the layout puts the character each time that character is drawn.
 *
 * The control object stays the client's and must stay valid while it is in a
 * document: until the view's document next becomes empty (for instance when the
 * client clears the view), until its last character has left the document and no
 * undo or redo step can bring it back, or until the view is destroyed. At the
 * first two the library deletes the control's widget (deleteLater) and nothing
 * else; a widget whose character left the document is hidden at once.
 */
class KivOleControlInterface
{
public:
    virtual ~KivOleControlInterface() = default;

    /** The control's widget: the same non-null widget while the control is in a document. */
    virtual QWidget *widget() = 0;

    /**
     * The size the control needs, in pixels. @p availableWidth is the width the
     * line offers; @p availableHeight is always 0. The layout reserves this size
     * plus 4 pixels of width (2 on either side). The widget is never resized by
     * the library; make it this size yourself.
     */
    virtual QSizeF controlSize(qreal availableWidth, qreal availableHeight) = 0;

    /**
     * Called once at insertion with the very format that is then inserted; it
     * already holds the control pointer. A control may add properties of its own
     * (a tooltip, an anchor) but should leave the object type alone.
     */
    virtual void initFormat(QTextCharFormat &format) = 0;

    /** Called at every draw: whether the control's character lies inside the selection. */
    virtual void setSelected(bool selected) = 0;

    /**
     * A short plain-text description of the control's current state, such as
     * "report.pdf, 2.4 MB, 40 % received", for where the text of a message is
     * needed without its widgets (the plain-text export of a history,
     * notifications). Screen readers read it in the view's text, and as the
     * widget's name when the widget names itself nothing (no accessible name, no
     * text of its own). The default is empty.
     */
    virtual QString describe() const { return QString(); }

    /**
     * Called once at insertion, right after the widget became a hidden child of
     * the view, with the host of the control. Keep it to ask for a new layout when
     * the control's size changes; once the view is destroyed its calls do nothing.
     */
    virtual void setHost(KivOleHostInterface *host) = 0;
};

Q_DECLARE_METATYPE(KivOleControlInterface *)

#endif // KIVOLECONTROLINTERFACE_H
