// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVRICHTEXTEDITVIEW_H
#define KIVRICHTEXTEDITVIEW_H

#include <QPoint>
#include <QTextFormat>
#include <QTimer>

#include "KivContextMenuContext.h"
#include "KivRichTextBase.h"
#include "kivrichtextedit_export.h"

class CusShadowMenu;
class QMenu;
class QMimeData;

/**
 * The view in which messages are composed and shown.
 *
 * On top of KivRichTextBase it makes image thumbnails interactive: it reports
 * the mouse arriving on a thumbnail (imageThumbHoverd), a button pressed on one
 * (imageThumbClicked) and a double click on one (imageThumbDoubleClicked). Each
 * signal is first handled by the view itself, which calls the hooks
 * imageThumbClickEvent() and imageThumbDoubleClickEvent() with the image's file
 * name; override them to act on the picture. Half a second after the mouse
 * reaches a reduced thumbnail a tooltip tells its zoom scale. A right click opens
 * a Copy / Paste menu, which a client can extend (contextMenuAboutToShow(),
 * setContextMenuActions()).
 */
class KIVRICHTEXTEDIT_EXPORT KivRichTextEditView : public KivRichTextBase
{
    Q_OBJECT

public:
    /** Ready actions the context menu can offer, where they apply to what lies under the click. */
    enum ContextMenuAction {
        /** On a link: puts its address on the clipboard as text. */
        CopyLinkAddressAction = 0x1,
        /** On a picture: puts the picture and its file (as a URL) on the clipboard. */
        CopyPictureAction = 0x2,
        /** On a picture: asks for a file name and saves a copy of the picture file there. */
        SavePictureAsAction = 0x4,
        /** Everywhere: selects the whole text. */
        SelectAllAction = 0x8,
        AllContextMenuActions = 0xf
    };
    /** A combination of ContextMenuAction values. */
    Q_DECLARE_FLAGS(ContextMenuActions, ContextMenuAction)
    Q_FLAG(ContextMenuActions)

    /** Creates the view; see KivRichTextBase for @p oleControlsOnly. */
    explicit KivRichTextEditView(QWidget *parent = nullptr, bool oleControlsOnly = false);
    ~KivRichTextEditView() override;

    /**
     * Inserts a thumbnail of the image file @p path at the view's text cursor,
     * replacing any selection, and leaves the cursor after it. Returns false, and
     * changes nothing, when @p path is not a readable image.
     */
    bool insertImageThumb(QString &path);

    /**
     * Adds the ready @p actions to the context menu, each where it applies, after
     * Copy and Paste. With any of them on, Copy is also disabled when nothing is
     * selected, and Paste where nothing could be pasted (a read-only view,
     * nothing on the clipboard the view takes).
     * None by default: the menu is Copy and Paste, both always enabled.
     */
    void setContextMenuActions(ContextMenuActions actions);
    /** The ready actions the context menu adds (setContextMenuActions()). */
    ContextMenuActions contextMenuActions() const;

    /**
     * Pictures as files, off by default. When on, a drop or paste of a file list
     * (text/uri-list) inserts thumbnails for the local pictures it names, with the
     * checks of insertImageThumb(), and a list naming none keeps Qt's handling; a
     * copy of a selection holding exactly one picture also offers the picture
     * ("image/png") and its file ("text/uri-list"); a thumbnail can be dragged out
     * as its file.
     */
    void setPictureFileTransfer(bool enabled);
    /** Whether pictures move as files too (setPictureFileTransfer()). */
    bool pictureFileTransfer() const;

    /**
     * New mime data for the picture file @p path, as a copy or a drag of it
     * carries it: its image and its file URL, offered only when @p path is a
     * picture insertImageThumb() would take (a local regular file that decodes
     * as a raster picture within the limits), and told again on the opened
     * file when they are read. For any other file the mime data holds nothing.
     * For a client's own widgets that show pictures, such as a card in the
     * history. The caller owns the result.
     */
    static QMimeData *createPictureMimeData(const QString &path);

Q_SIGNALS:
    /**
     * The mouse arrived on the thumbnail with character format @p format, at
     * @p pos in viewport coordinates. Reported once per arrival.
     */
    void imageThumbHoverd(QTextFormat format, QPoint pos);
    /** A mouse button, any button, was pressed on a thumbnail. */
    void imageThumbClicked(QTextFormat format, QPoint pos);
    /** A thumbnail was double-clicked; the text edit does not see that double click. */
    void imageThumbDoubleClicked(QTextFormat format, QPoint pos);
    /**
     * The context @p menu is about to be shown for @p context, what lies under
     * the request. Connect a slot to add actions of your own (directly, not
     * queued). Actions added here are taken out of the menu when it has closed,
     * and those whose parent is @p menu are deleted then.
     */
    void contextMenuAboutToShow(QMenu *menu, const KivContextMenuContext &context);

protected Q_SLOTS:
    /** Starts the zoom tooltip's delay for a reduced thumbnail. */
    void slotImageThumbHoverd(QTextFormat fmt, QPoint pt);
    /** Calls imageThumbClickEvent() with the thumbnail's file name. */
    void slotImageThumbClicked(QTextFormat fmt, QPoint pt);
    /** Calls imageThumbDoubleClickEvent() with the thumbnail's file name. */
    void slotImageThumbDoubleClicked(QTextFormat fmt, QPoint pt);
    /** Shows the zoom scale of the thumbnail now under the mouse, if any. */
    void slotShowImageThumbTooltip();
    /** Opens the context menu at @p pos, in viewport coordinates. */
    void slotContextMenuRequested(const QPoint &pos);

protected:
    /** \reimp A press on a thumbnail emits imageThumbClicked() and may start dragging its file. */
    void mousePressEvent(QMouseEvent *e) override;
    /** \reimp Only calls QTextEdit's; kept because the virtual table is fixed. */
    void mouseReleaseEvent(QMouseEvent *e) override;
    /** \reimp A double click on a thumbnail emits imageThumbDoubleClicked() instead of selecting a word. */
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    /** \reimp Drags a pressed thumbnail out as its file (setPictureFileTransfer()) and shows its zoom tooltip. */
    void mouseMoveEvent(QMouseEvent *e) override;
    /** \reimp Only calls KivRichTextBase's; kept because the virtual table is fixed. */
    void resizeEvent(QResizeEvent *e) override;

    /** A button was pressed on the thumbnail of image file @p path. Does nothing here. */
    virtual void imageThumbClickEvent(const QString &path);
    /** The thumbnail of image file @p path was double-clicked. Does nothing here. */
    virtual void imageThumbDoubleClickEvent(const QString &path);

    /** Delays the zoom tooltip; single-shot. */
    QTimer tooltipTimer;
    /** The document position the last mouse move was over; starts at 0. */
    int lastHoverPosition;
    /** The Copy / Paste menu, a child of the view. */
    CusShadowMenu *contextMenu;

private:
    // The browser view hands its moves on through mouseMoveAt(); not for clients.
    friend class KivRichTextBrowserView;

    virtual void setupContextMenu();

    /**
     * The move handling of this view, for @p position, the document position
     * under the mouse (-1 for none), and @p format, the character format there,
     * looked up once by whichever handler got the event first.
     */
    void mouseMoveAt(QMouseEvent *e, int position, const QTextFormat &format);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KivRichTextEditView::ContextMenuActions)

#endif // KIVRICHTEXTEDITVIEW_H
