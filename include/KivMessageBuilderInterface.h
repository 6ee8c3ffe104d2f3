// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVMESSAGEBUILDERINTERFACE_H
#define KIVMESSAGEBUILDERINTERFACE_H

#include <QModelIndex>
#include <QString>
#include <QVariant>

class KivOleControlInterface;
class KivRichTextBrowserView;
class QTextCursor;

/**
 * What a client supplies to KivMessageHistoryView: how one message of its model
 * is written into the view's document, and what the message reads as in plain
 * text.
 *
 * The view asks for a message when it enters the window it shows and forgets
 * it when it leaves; the same row may be built many times, and it must come out
 * the same each time while its data is unchanged. The builder must outlive the
 * views it is set on.
 */
class KivMessageBuilderInterface
{
public:
    virtual ~KivMessageBuilderInterface() = default;

    /**
     * Writes the message of @p index at @p cursor, with the append operations of
     * @p view: cursor->insertText(), KivRichTextBrowserView::appendHyperLink() and
     * KivRichTextBrowserView::appendOleControl(). The cursor stands in an empty
     * block of default formats that is the message's first block; start further
     * blocks of the message with cursor->insertBlock(). Leave the rest of the
     * document alone. Controls created here are handed back to releaseControl()
     * when the message leaves the window.
     */
    virtual void buildMessage(KivRichTextBrowserView *view, QTextCursor *cursor, const QModelIndex &index) = 0;

    /**
     * A control that buildMessage() inserted has left the view's document: the
     * library has already let go of its widget (deleteLater), and the control
     * object is the builder's to delete or to keep.
     */
    virtual void releaseControl(KivOleControlInterface *control) = 0;

    /**
     * The message as plain text, the way a copy of the whole message reads and
     * the text that finding searches. It should read like the text buildMessage()
     * writes, each hosted control as its describe() text in square brackets. The
     * default is the model's Qt::DisplayRole.
     */
    virtual QString messageText(const QModelIndex &index) const
    {
        return index.data(Qt::DisplayRole).toString();
    }

    /** The message as an HTML fragment for a copy; by default messageText(), escaped. */
    virtual QString messageHtml(const QModelIndex &index) const
    {
        QString html = messageText(index).toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        return html;
    }
};

#endif // KIVMESSAGEBUILDERINTERFACE_H
