// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVRICHTEXTBASE_H
#define KIVRICHTEXTBASE_H

#include <QTextEdit>
#include <QTextFormat>

#include "kivrichtextedit_export.h"

class KivTextDocument;
class QMimeData;
class QMouseEvent;

/**
 * A rich text edit with a document of the library's own.
 *
 * The base of the library's views, and a complete rich text edit by itself:
 * image objects show as thumbnails that fit 64 x 64 pixels, hosted controls
 * (KivOleControlInterface) show live in the text flow, and copy and paste keep
 * rich content between the library's widgets. The widget shows no context menu,
 * tracks the mouse and wraps long words anywhere.
 */
class KIVRICHTEXTEDIT_EXPORT KivRichTextBase : public QTextEdit
{
    Q_OBJECT

public:
    /**
     * The clipboard form that carries rich content between the library's widgets:
     * the UTF-8 HTML of the copied selection without style attributes.
     */
    static constexpr char MessageEditMimeType[] = "application/kiv.text-messageedit";

    /**
     * Creates the widget and its document. With @p oleControlsOnly set (the
     * browser view's mode) plain image objects take no room and only hosted
     * controls show as objects. "No room" is nothing drawn, no height and the
     * layout's smallest width (1/64 px), which keeps the image in its line
     * where a width of 0 would make Qt place it as a float.
     */
    explicit KivRichTextBase(QWidget *parent = nullptr, bool oleControlsOnly = false);
    /** \reimp Adds nothing; the document goes with the widget's children. */
    ~KivRichTextBase() override;

    /** Scrolls to the bottom of the document. */
    void setVerticalScrollInBottom();

    /**
     * Whether the view is scrolled to the bottom, allowing @p tolerance scroll-bar
     * units of distance (its absolute value; 0 asks for exactly the bottom).
     */
    bool verticalScrollInBottom(int tolerance);

    /**
     * The memory, in bytes, that the document may keep for the pictures and
     * style sheets its HTML names (backgrounds, linked style sheets); beyond it
     * further ones are not loaded. Thumbnails do not count. Default 256 MB.
     */
    qint64 resourceMemoryBudget() const;
    /** Sets resourceMemoryBudget(); 0 or less puts the default back. */
    void setResourceMemoryBudget(qint64 bytes);

    /**
     * Whether the plain-text form of a copy names the objects of the selection:
     * a hosted control as its describe() text, a picture as its file name, each
     * in square brackets. When off, the form is Qt's own, with U+FFFC for each
     * object. On by default; the library's own clipboard form and the HTML are
     * the same either way.
     */
    void setPlainTextObjectNames(bool enabled);
    /** Whether the plain-text form of a copy names its objects (setPlainTextObjectNames()). */
    bool plainTextObjectNames() const;

protected:
    /**
     * The document position of the character exactly under @p pt, a point in
     * viewport coordinates, or -1 when no character lies under it.
     */
    int cursorPositionFromPoint(QPoint &pt);

    /**
     * The character format at document position @p pos; a character format
     * without properties when no text fragment holds the position (-1 included).
     */
    QTextFormat formatFromPosition(int pos);

    /** Lays the document out again. */
    void relayoutDocument();

    /** \reimp Only calls QTextEdit's; kept because the virtual table is fixed. */
    void focusInEvent(QFocusEvent *e) override;
    /** \reimp Hides the hosted controls until they are drawn at the new size. */
    void resizeEvent(QResizeEvent *e) override;

    /**
     * Shows the tool tip of the text under the mouse (a title attribute of the
     * HTML) as plain text, bounded in length; QTextEdit would show it as rich
     * text. Every other event goes to QTextEdit.
     */
    bool viewportEvent(QEvent *e) override;

    /**
     * Qt's standard forms of the selection, plus MessageEditMimeType when the
     * selection is not empty. The caller owns the result.
     */
    QMimeData *createMimeDataFromSelection() const override;

    /**
     * Qt's acceptance test for drops, narrowed to the forms insertFromMimeData()
     * inserts, so that no accepted drop is lost.
     */
    bool canInsertFromMimeData(const QMimeData *source) const override;

    /**
     * Pastes @p source at the text cursor: MessageEditMimeType as rich text (an
     * image in it only when it names a local picture), else an image within the
     * pixel limit saved to a private JPEG file, else HTML or text as plain text;
     * object replacement characters are dropped. A read-only widget ignores it.
     */
    void insertFromMimeData(const QMimeData *source) override;

    /** Removes every double-quoted style attribute, in any letter case, from @p html. */
    void removeHtmlStyleAttributes(QString &html) const;

    /** Removes every object replacement character (U+FFFC) from @p text. */
    void removeObjectReplacementChar(QString &text);

    /** The document this widget created; the views insert objects through it. */
    KivTextDocument *textDocument;

private:
    // The library's views hand their moves on through it; not for clients.
    friend class KivRichTextEditView;

    /**
     * Hands a mouse move to QTextEdit::mouseMoveEvent(). A move without the left
     * button that QTextEdit would answer with nothing (no interactive links, no
     * list markers, no input method text) is not handed on: QTextEdit looks at
     * every block of the document for a marker under the mouse.
     */
    void textEditMouseMoveEvent(QMouseEvent *e);
};

#endif // KIVRICHTEXTBASE_H
