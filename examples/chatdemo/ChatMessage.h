// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef CHATMESSAGE_H
#define CHATMESSAGE_H

#include <QList>
#include <QString>
#include <QTime>

class ChatControl;

/**
 * One message of the conversation, as the history view shows it: a sender, a
 * time and a run of parts (text, links, pictures, hosted controls, line breaks).
 */
class ChatMessage
{
public:
    enum class Kind { Text, Link, Picture, Control, LineBreak };

    struct Part
    {
        Kind kind;
        /** The text of a text or link part. */
        QString text;
        /** The address of a link, the file of a picture. */
        QString target;
        ChatControl *control = nullptr;
    };

    ChatMessage(const QString &sender, const QTime &time);

    /** Plain text, as it is. */
    ChatMessage &text(const QString &text);
    /** Plain text in which web, mail and file addresses, and bare e-mail addresses, become links. */
    ChatMessage &linkedText(const QString &text);
    ChatMessage &link(const QString &href, const QString &text);
    /** A picture from the image file @p path. */
    ChatMessage &picture(const QString &path);
    /** A hosted control; it becomes the history view's child when the message is shown. */
    ChatMessage &control(ChatControl *control);
    ChatMessage &lineBreak();

    QString sender() const { return m_sender; }
    QTime time() const { return m_time; }
    const QList<Part> &parts() const { return m_parts; }
    /** Whether the message holds nothing but white space. */
    bool isEmpty() const;

    /**
     * The direction the text of the message is written in: that of most of its
     * strong characters (a Hebrew name before English text leaves it left to
     * right), of the first one on a tie, @p fallback when it has none.
     */
    Qt::LayoutDirection direction(Qt::LayoutDirection fallback) const;

private:
    QString m_sender;
    QTime m_time;
    QList<Part> m_parts;
};

#endif // CHATMESSAGE_H
