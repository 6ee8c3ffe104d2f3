// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVACCESSIBLEVIEW_H
#define KIVACCESSIBLEVIEW_H

#include <QAccessibleWidget>
#include <QMultiHash>
#include <QList>
#include <QPair>
#include <QTextCursor>
#include <QVector>

class KivAccessibleLink;
class KivOleControlInterface;
class QTextDocument;
class QTextEdit;

/**
 * What assistive technology gets of the library's views.
 *
 * The text reads each object character as what it shows: a hosted control as
 * its describe() text, a thumbnail as "picture: <file name>", a control-less
 * image of the browser view not at all. Offsets are those of that text, mapped
 * to document positions for the caret, selections and rectangles. Each link is
 * a child of role Link, named by its text and described by its address, with
 * the click's own action. The view has a name by default ("Message history",
 * "Message", "Rich text") that QWidget::setAccessibleName() replaces.
 */
class KivAccessibleView : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit KivAccessibleView(QWidget *widget);
    ~KivAccessibleView() override;

    /**
     * Puts the factory of these interfaces in place for the process, and the
     * translation of the text edit's own change events into this text's offsets.
     * Called before the first view's text edit is constructed, since a text edit
     * asks for its interface while it is being constructed and the answer is
     * kept for the widget's life; later calls do nothing.
     */
    static void install();

    /**
     * The keyboard focus among a view's links, which the views keep: the focused
     * link's first position (-1 for none), and a way to focus the link at a
     * position. Set once by the views; the text reads without it.
     */
    struct LinkFocus
    {
        int (*focusedLink)(const QWidget *view) = nullptr;
        bool (*focusLinkAt)(QWidget *view, int position) = nullptr;
        /** The widgets of hosted controls shown now, a few at most. */
        QVector<QWidget *> (*shownControlWidgets)(const QWidget *view) = nullptr;
    };
    static void setLinkFocus(const LinkFocus &focus);

    /** The link child that covers document position @p position of @p view, or nullptr. */
    static QAccessibleInterface *linkAt(QWidget *view, int position);

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    /**
     * Qt's answer, found in the line that holds @p offset: Qt's own runs its
     * boundary finder over the whole text, line feeds end every character, word
     * and sentence, so one line gives the same boundaries.
     */
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    /** The accessible offset of document position @p position. */
    int toAccessible(int position) const;
    /**
     * The document position of accessible offset @p offset; an offset inside
     * an object's text gives the object's position, or the position after it
     * with @p roundUp.
     */
    int toDocument(int offset, bool roundUp = false) const;

    /** The whole accessible text, as it reads now. */
    QString accessibleText() const;

    /** Accessible length the text had when a change of it was last reported. */
    int reportedLength = -1;

private:
    struct Expansion
    {
        int position;
        QString text;
        /** A control's: its text is asked for again, it may change without the document. */
        KivOleControlInterface *control = nullptr;
    };
    /**
     * The text as it reads, kept for one revision of the document's items and
     * read again from where a change began: a key press asks for it several times.
     */
    struct Reading
    {
        const QTextDocument *document = nullptr;
        quint64 revision = 0;
        bool valid = false;
        // This pass's round of controls' texts asked for.
        bool controlsAsked = false;
        quint64 askedPass = ~quint64(0);
        // Where the next round of far controls goes on, in controlIndices.
        int nextAsked = 0;
        QVector<Expansion> expansions;
        // The expansions of controls, in order and by control: the controls on
        // screen are found without a look into the document.
        QVector<int> controlIndices;
        QMultiHash<KivOleControlInterface *, int> controlExpansions;
        // Accessible offset of each expansion, and the shift before it.
        QVector<int> starts;
        QVector<int> shifts;
        QString text;
        // The document's characters, separators as line feeds.
        QString raw;
    };

    QTextEdit *textEdit() const;
    QTextDocument *document() const;
    const Reading &reading() const;
    void readFrom(int position) const;
    /** Places expansions @p first on again and the text from @p position, where expansion @p first or the end stands. */
    void placeFrom(int first, int position) const;
    bool controlTextsChanged() const;
    const QList<KivAccessibleLink *> &links() const;

    mutable QList<KivAccessibleLink *> linkChildren;
    mutable quint64 linksRevision = 0;
    mutable const QTextDocument *linksDocument = nullptr;
    mutable Reading cache;
};

#endif // KIVACCESSIBLEVIEW_H
