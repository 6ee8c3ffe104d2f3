// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef CHATDATABASEWINDOW_H
#define CHATDATABASEWINDOW_H

#include <QMainWindow>

class ChatComposeView;
class ChatControl;
class ChatHistoryModel;
class ChatMessageBuilder;
class DemoPictures;
class KivMessageHistoryView;
class QLineEdit;
class QPushButton;

/**
 * The chat window over a history kept in an SQLite file: the whole history in
 * a KivMessageHistoryView, a find bar, a "new messages" button while the
 * reader is scrolled up, and the compose area, whose messages are written to
 * the database and appear at the bottom.
 */
class ChatDatabaseWindow : public QMainWindow
{
    Q_OBJECT

public:
    ChatDatabaseWindow(ChatHistoryModel *model, const DemoPictures &pictures, QWidget *parent = nullptr);
    ~ChatDatabaseWindow() override;

    KivMessageHistoryView *historyView() const { return m_history; }
    ChatComposeView *composeView() const { return m_compose; }
    QPushButton *newMessagesButton() const { return m_newMessages; }

public Q_SLOTS:
    /** Writes the composed message to the database and empties the compose area. */
    void send();
    /** Finds the find bar's text, from the caret back towards older messages. */
    void findOlder();
    void findNewer();

private:
    void showControlState(ChatControl *control);

    ChatHistoryModel *m_model;
    ChatMessageBuilder *m_builder = nullptr;
    KivMessageHistoryView *m_history = nullptr;
    ChatComposeView *m_compose = nullptr;
    QLineEdit *m_find = nullptr;
    QPushButton *m_newMessages = nullptr;
};

#endif // CHATDATABASEWINDOW_H
