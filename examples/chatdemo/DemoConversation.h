// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef DEMOCONVERSATION_H
#define DEMOCONVERSATION_H

class ChatComposeView;
class ChatHistoryView;
class DemoPictures;

/**
 * The seeded conversation of the demo: everyday chatter, then a run of messages
 * that show every kind of content (links of each scheme, pictures of every
 * shape, a file transfer in progress and a finished one, a poll), and a draft
 * with thumbnails in the compose area.
 */
class DemoConversation
{
public:
    static constexpr int DefaultMessageCount = 36;

    /** The conversation uses the files of @p pictures, which must outlive the views. */
    explicit DemoConversation(const DemoPictures &pictures);

    /**
     * Appends @p messageCount messages to @p history; the showcase run comes last
     * (its tail only, when @p messageCount is smaller than the run).
     */
    void seedHistory(ChatHistoryView *history, int messageCount) const;

    /** Puts a draft, text and thumbnails, in @p compose. */
    void seedDraft(ChatComposeView *compose) const;

private:
    const DemoPictures &m_pictures;
};

#endif // DEMOCONVERSATION_H
