#ifndef KIVRICHTEXTEDITVIEW_H
#define KIVRICHTEXTEDITVIEW_H

#include <QPoint>
#include <QTextFormat>
#include <QTimer>

#include "KivRichTextBase.h"
#include "kivrichtextedit_export.h"

class CusShadowMenu;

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
 * a Copy / Paste menu.
 */
class KIVRICHTEXTEDIT_EXPORT KivRichTextEditView : public KivRichTextBase
{
    Q_OBJECT

public:
    /** Creates the view; see KivRichTextBase for @p oleControlsOnly. */
    explicit KivRichTextEditView(QWidget *parent = nullptr, bool oleControlsOnly = false);
    ~KivRichTextEditView() override;

    /**
     * Inserts a thumbnail of the image file @p path at the view's text cursor,
     * replacing any selection, and leaves the cursor after it. Returns false, and
     * changes nothing, when @p path is not a readable image.
     */
    bool insertImageThumb(QString &path);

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
    void mousePressEvent(QMouseEvent *e) override;
    /** \reimp Only calls QTextEdit's; kept because the virtual table is fixed. */
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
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

#endif // KIVRICHTEXTEDITVIEW_H
