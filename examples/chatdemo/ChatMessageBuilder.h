// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef CHATMESSAGEBUILDER_H
#define CHATMESSAGEBUILDER_H

#include <QHash>
#include <QObject>
#include <QSize>

#include <KivMessageBuilderInterface.h>

class ChatControl;
class DemoPictures;

/**
 * Writes the messages of a ChatHistoryModel into a KivMessageHistoryView: the
 * sender and time on one line, the text below with its addresses as links, a
 * picture card or a file transfer card where the message has one. The cards
 * are made when a message is shown and deleted when the view hands them back.
 */
class ChatMessageBuilder : public QObject, public KivMessageBuilderInterface
{
    Q_OBJECT

public:
    explicit ChatMessageBuilder(const DemoPictures &pictures, QObject *parent = nullptr);
    ~ChatMessageBuilder() override;

    void buildMessage(KivRichTextBrowserView *view, QTextCursor *cursor, const QModelIndex &index) override;
    void releaseControl(KivOleControlInterface *control) override;
    QString messageText(const QModelIndex &index) const override;

    /** The cards shown now. */
    int liveControls() const { return m_live; }

Q_SIGNALS:
    /** A picture card asks for its picture at full size. */
    void pictureOpenRequested(const QString &path);
    /** The mouse entered a card. */
    void controlHovered(ChatControl *control);

private:
    QString picturePath(const QString &target) const;
    QString pictureText(const QString &path) const;

    const DemoPictures &m_pictures;
    mutable QHash<QString, QSize> m_pictureSizes;
    int m_live = 0;
};

#endif // CHATMESSAGEBUILDER_H
