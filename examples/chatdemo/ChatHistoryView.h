// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef CHATHISTORYVIEW_H
#define CHATHISTORYVIEW_H

#include <KivRichTextBrowserView.h>

class ChatControl;
class ChatMessage;
class QTextCursor;

/**
 * The conversation: a browser view that appends messages, keeps the newest one
 * in sight while the user is at the bottom, reports link clicks before handing
 * them to the library's URL helper, and exports itself as plain text.
 */
class ChatHistoryView : public KivRichTextBrowserView
{
    Q_OBJECT

public:
    /** How far from the bottom, in pixels, still counts as reading the newest message. */
    static constexpr int BottomTolerance = 8;

    explicit ChatHistoryView(QWidget *parent = nullptr);
    ~ChatHistoryView() override;

    /**
     * Appends @p message at the end. When the view was at the bottom it scrolls
     * to the new bottom; otherwise the scroll position and the selection stay.
     */
    void appendMessage(const ChatMessage &message);

    /**
     * The history as plain text, each hosted control replaced by its own
     * description (KivOleControlInterface::describe()).
     */
    QString toPlainTextWithControls() const;

    /** The hosted controls shown, in document order. */
    QList<ChatControl *> controls() const;

    /** Empties the history and lets go of its controls. */
    void clearHistory();

Q_SIGNALS:
    /** A link was clicked; the URL helper gets it right after. */
    void linkClickReported(const QString &url);
    /** A picture card asks for its picture at full size. */
    void pictureOpenRequested(const QString &path);
    /** The mouse entered a hosted control. */
    void controlHovered(ChatControl *control);

protected:
    void linkClickEvent(QString url, bool alternate) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void insertControl(QTextCursor &cursor, ChatControl *control);
};

#endif // CHATHISTORYVIEW_H
