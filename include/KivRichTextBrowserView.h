// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVRICHTEXTBROWSERVIEW_H
#define KIVRICHTEXTBROWSERVIEW_H

#include <QPoint>
#include <QString>
#include <QTextCursor>

#include "KivRichTextEditView.h"
#include "kivrichtextedit_export.h"

class KivOleControlInterface;

/**
 * The read-only view of a message history, with clickable links and live
 * hosted controls in the text.
 *
 * Link text is inserted with insertHyperLink(). The pointer turns into a hand
 * over it, and a left click on it (pressed and released at the same pixel)
 * emits linkClicked() with the link's address. The view handles that signal
 * first and calls linkClickEvent(), which by default hands the address to the
 * client's URL helper component. Hosted controls (KivOleControlInterface) are
 * inserted with insertOleControl(). Plain image objects take no room here.
 * setReadOnly() leaves the view as it is: read-only, its text selectable with
 * mouse and keyboard.
 *
 * Opt-in additions: setShowLinkTargets() (where a link goes, as a tooltip and
 * through linkTargetHovered()) and setLinkClickTolerance() (a click may move a
 * little between press and release). Links that cannot be opened are reported
 * through linkOpenFailed().
 */
class KIVRICHTEXTEDIT_EXPORT KivRichTextBrowserView : public KivRichTextEditView
{
    Q_OBJECT

public:
    /** A read-only, empty history view. */
    explicit KivRichTextBrowserView(QWidget *parent = nullptr);
    /** \reimp Adds nothing to KivRichTextEditView's. */
    ~KivRichTextBrowserView() override;

    /**
     * Inserts @p text at @p cursor as link text pointing at @p href, in the
     * cursor's character format, underlined and in the style's link colour. The
     * cursor ends after the text and becomes the view's text cursor. Bidirectional
     * controls and invisible characters in @p text are shown percent-encoded
     * ("%E2%80%AE"), so that no address can look like another. Returns true.
     */
    bool insertHyperLink(QTextCursor *cursor, QString &href, QString &text);

    /**
     * Inserts the hosted @p control at @p cursor; the cursor ends after it and
     * becomes the view's text cursor. The control must stay valid until the view
     * is cleared or destroyed. Returns false, and changes nothing, for a null control.
     */
    bool insertOleControl(QTextCursor *cursor, KivOleControlInterface *control);

    /**
     * Shows where links go, off by default. When on, resting the mouse on link
     * text shows a tooltip with the link's target, and a plain warning when the
     * visible text reads as an address of another host; moving onto link text
     * (and off it) emits linkTargetHovered(). Look-alike host names of mixed
     * scripts show in Punycode; invisible and direction-changing characters show
     * by their code. The tooltip is plain text.
     */
    void setShowLinkTargets(bool enabled);
    /** Whether a link's target shows while the mouse is over it (setShowLinkTargets()). */
    bool showLinkTargets() const;

    /**
     * Off by default: a link opens only when the left button is pressed and
     * released at the same pixel. When on, a press and release closer together
     * than QApplication::startDragDistance() count as a click too.
     */
    void setLinkClickTolerance(bool enabled);
    /** Whether a click on a link may move a little (setLinkClickTolerance()). */
    bool linkClickTolerance() const;

    /**
     * Starts appending a message: returns a cursor at the end of the document and
     * opens one edit block, so that the whole message is laid out once, when
     * endAppend() closes it. Build the message with the cursor (start a new block
     * first when the document is not empty), appendHyperLink() and
     * appendOleControl(). Neither the view's text cursor nor its scroll position
     * moves; follow the bottom yourself (setVerticalScrollInBottom()) if you want.
     * Every beginAppend() needs its endAppend(): until then nothing is laid out.
     */
    QTextCursor beginAppend();

    /**
     * Inserts @p text at @p cursor as link text pointing at @p href, like
     * insertHyperLink(), but leaves the view's text cursor where it is.
     */
    void appendHyperLink(QTextCursor *cursor, const QString &href, const QString &text);

    /**
     * Inserts the hosted @p control at @p cursor, like insertOleControl(), but
     * leaves the view's text cursor where it is. Returns false, and changes
     * nothing, for a null control.
     */
    bool appendOleControl(QTextCursor *cursor, KivOleControlInterface *control);

    /** Ends the message begun with beginAppend() on @p cursor: the document lays it out now. */
    void endAppend(QTextCursor *cursor);

Q_SIGNALS:
    /** Not emitted by the view itself; an emission reaches linkHoverEvent(). */
    void linkHovered(QString url);
    /** A left click on link text; the argument is the link's address. */
    void linkClicked(QString url);
    /**
     * With setShowLinkTargets() on: the mouse moved onto link text with address
     * @p url; @p description is what its tooltip says, as plain text (target and
     * warnings, one a line). Both are empty when the mouse leaves link text.
     */
    void linkTargetHovered(const QString &url, const QString &description);
    /**
     * linkClickEvent() could not open @p url: the URL helper refused it (only
     * http, https and mailto addresses open; @p refused is true), or the desktop
     * could not open it or no URL helper could be had (@p refused is false).
     */
    void linkOpenFailed(const QString &url, bool refused);

protected Q_SLOTS:
    /** Calls linkHoverEvent(url, false). */
    void slotLinkHovered(QString url);
    /** Calls linkClickEvent(url, false). */
    void slotLinkClicked(QString url);

protected:
    /** \reimp Notes where a left press began, for the click test on release. */
    void mousePressEvent(QMouseEvent *e) override;
    /** \reimp Emits linkClicked() for a link pressed and released in place. */
    void mouseReleaseEvent(QMouseEvent *e) override;
    /** \reimp Only calls KivRichTextEditView's; kept because the virtual table is fixed. */
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    /** \reimp The hand over links; with setShowLinkTargets(), the target's tooltip and linkTargetHovered(). */
    void mouseMoveEvent(QMouseEvent *e) override;
    /** \reimp Only calls KivRichTextBase's; kept because the virtual table is fixed. */
    void resizeEvent(QResizeEvent *e) override;

    /** Does nothing; a hook for subclasses. */
    virtual void linkHoverEvent(QString url, bool alternate);

    /**
     * Hands @p url, as UTF-8, to the URL helper component: its alternate operation
     * (copying the address) when @p alternate is set, else its open operation,
     * which opens http, https and mailto addresses only. An address holding a
     * bidirectional control or an invisible character is not handed on at all, and
     * a mailto address keeps only its to, cc, bcc, subject and body fields. The
     * helper is obtained at the first call in the process; when it cannot be had
     * the click does nothing. An address not opened is reported through
     * linkOpenFailed().
     */
    virtual void linkClickEvent(QString url, bool alternate);

private:
    bool isLinkAt(QPoint pos, QString *href = nullptr);

    QPoint pressPoint;
};

#endif // KIVRICHTEXTBROWSERVIEW_H
