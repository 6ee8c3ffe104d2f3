// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef CHATWINDOW_H
#define CHATWINDOW_H

#include <QMainWindow>

class ChatComposeView;
class ChatControl;
class ChatHistoryView;
class QAction;
class QLayout;
class QPushButton;

/**
 * The demo chat window: the conversation above, the compose area below with
 * its Insert picture and Send buttons, and a status bar that reports link
 * clicks, thumbnail clicks and the state of the hosted control under the mouse.
 */
class ChatWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ChatWindow(QWidget *parent = nullptr);
    ~ChatWindow() override;

    ChatHistoryView *historyView() const { return m_history; }
    ChatComposeView *composeView() const { return m_compose; }
    QPushButton *sendButton() const { return m_sendButton; }
    QAction *sendAction() const { return m_sendAction; }

public Q_SLOTS:
    /** Moves the composed message into the history and empties the compose area. */
    void send();
    /** Asks for a picture file and inserts its thumbnail where the user is typing. */
    void insertPicture();
    /** Inserts a thumbnail of @p path; false, with a word in the status bar, for no picture. */
    bool insertPictureFile(const QString &path);
    /** Puts the history on the clipboard as plain text, controls described. */
    void copyHistoryAsText();
    void clearHistory();
    /** Opens @p path at full size in a viewer window. */
    void openPicture(const QString &path);

public:
    /**
     * The window's central widget: @p top above a splitter that gives the history
     * the room the compose panel does not take. Shared by the SQLite window.
     */
    static QWidget *centralWidget(QLayout *top, QWidget *history, QWidget *compose);

private:
    void showControlState(ChatControl *control);

    ChatHistoryView *m_history = nullptr;
    ChatComposeView *m_compose = nullptr;
    QPushButton *m_sendButton = nullptr;
    QAction *m_sendAction = nullptr;
    QString m_pictureFolder;
};

#endif // CHATWINDOW_H
