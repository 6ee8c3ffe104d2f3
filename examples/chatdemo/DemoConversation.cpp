// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "DemoConversation.h"

#include <QTextCursor>
#include <QTime>
#include <QVector>

#include <functional>

#include "ChatComposeView.h"
#include "ChatHistoryView.h"
#include "ChatMessage.h"
#include "DemoPictures.h"
#include "FileTransferControl.h"
#include "PollControl.h"

namespace {

// Fills the demo with sample content. The history gets plain chatter, repeated as often as needed,
// followed by a fixed run of messages that show pictures, controls and links; times advance from
// nine o'clock through both. The draft gets a line of text and a row of thumbnails. Controls are
// created at the moment their message is built, with the history view as parent, so no control
// exists for a message that is left out.
struct Chatter
{
    const char *sender;
    const char *text;
};

// Everyday messages that fill the history above the showcase run.
const Chatter chatter[] = {
    {"Ann", "Morning all! Stand-up in ten minutes."},
    {"Ben", "On my way, the coffee machine is broken again."},
    {"Chloe", "Notes from yesterday are at https://wiki.example.org/team/notes/2024-05-13 if you missed it."},
    {"Dev", "I moved the build agents to the new rack, tell me if anything is slow."},
    {"Ann", "Builds feel faster already."},
    {"Ben", "Can someone review my change to the login page? https://review.example.com/c/4711"},
    {"Chloe", "Looking at it now."},
    {"Dev", "Reminder: the staging database is read-only from 14:00 to 15:00 today."},
    {"Ann", "Thanks Dev. Who is on support this week?"},
    {"Ben", "Me. Pager is charged."},
    {"Chloe", "Review done, two small comments, otherwise good to go."},
    {"Ben", "Fixed both, merging."},
    {"Dev", "The release checklist has a new step: http://intranet.example.net/release/checklist"},
    {"Ann", "Does that step apply to hotfixes too?"},
    {"Dev", "Only to the monthly releases."},
    {"Chloe", "Design review moved to Thursday, same room."},
    {"Ben", "Thursday works for me."},
    {"Ann", "Same here. I will bring the mock-ups printed."},
    {"Dev", "Printer on the third floor has no toner, use the second floor one."},
    {"Chloe", "Good to know, thanks."},
    {"Ann", "Has anyone seen the customer feedback summary?"},
    {"Ben", "It is in the shared drive, I will send the link after lunch."},
    {"Chloe", "Office plants got watered, you are welcome."},
    {"Dev", "Heroic."},
};

} // namespace

// Keeps a reference, so the pictures must outlive this object.
DemoConversation::DemoConversation(const DemoPictures &pictures)
    : m_pictures(pictures)
{
}

// Appends exactly messageCount messages to whatever the history already holds; zero adds none.
void DemoConversation::seedHistory(ChatHistoryView *history, int messageCount) const
{
    using Build = std::function<void(ChatMessage &, ChatHistoryView *)>;
    struct Showcase
    {
        const char *sender;
        // Fills in a message that already has its sender and time. The history is passed along so
        // that a hosted control can be given its parent.
        Build build;
    };
    // A local name the lambdas can capture without capturing this. They do not outlive the call,
    // so holding it by reference is enough.
    const DemoPictures &pics = m_pictures;
    // The order matters: when fewer messages are asked for than there are entries, the first ones
    // are dropped.
    const QVector<Showcase> showcase = {
        {"Ben", [&pics](ChatMessage &m, ChatHistoryView *) {
             m.text(QStringLiteral("Photos from Friday's offsite, what a sky:")).lineBreak()
                 .picture(pics.path(DemoPictures::Sunset));
         }},
        {"Ben", [](ChatMessage &m, ChatHistoryView *h) {
             // The control is born as a child of the history, so it has an owner even before the
             // message is appended.
             m.text(QStringLiteral("Signed contract, as promised:")).lineBreak()
                 .control(new FileTransferControl(QStringLiteral("contract-signed.pdf"), 1200000, 100, h));
         }},
        {"Chloe", [&pics](ChatMessage &m, ChatHistoryView *) {
             m.text(QStringLiteral("Final banner for the launch page:")).lineBreak()
                 .picture(pics.path(DemoPictures::Banner));
         }},
        {"Ann", [](ChatMessage &m, ChatHistoryView *h) {
             m.text(QStringLiteral("Here is the quarterly report, it is a big one:")).lineBreak()
                 .control(new FileTransferControl(QStringLiteral("quarterly-report.pdf"), 24600000, 38, h));
         }},
        {"Chloe", [](ChatMessage &m, ChatHistoryView *h) {
             m.control(new PollControl(QStringLiteral("Team lunch on Friday?"),
                                       {QStringLiteral("Pizza"), QStringLiteral("Sushi"), QStringLiteral("Tacos")},
                                       {3, 2, 1}, h));
         }},
        {"Ann", [&pics](ChatMessage &m, ChatHistoryView *) {
             m.text(QStringLiteral("New headshot for the team page, and the wall tiles:")).lineBreak()
                 .picture(pics.path(DemoPictures::Portrait)).text(QStringLiteral(" "))
                 .picture(pics.path(DemoPictures::Square)).text(QStringLiteral(" "))
                 .picture(pics.path(DemoPictures::Chart));
         }},
        {"Ben", [](ChatMessage &m, ChatHistoryView *) {
             // The address is found by linkedText() here, whereas the next two entries set their
             // links by hand.
             m.linkedText(QStringLiteral("The budget sheet is on the share: file:///srv/share/finance/budget.xlsx "
                                         "(a local path: the chat does not open it)."));
         }},
        {"Dev", [](ChatMessage &m, ChatHistoryView *) {
             m.text(QStringLiteral("Release questions to "))
                 .link(QStringLiteral("mailto:release@example.com"), QStringLiteral("release@example.com"))
                 .text(QStringLiteral(", the guide is at "))
                 .link(QStringLiteral("https://docs.example.org/guide#install"), QStringLiteral("docs.example.org/guide"))
                 .text(QStringLiteral("."));
         }},
        {"Ben", [](ChatMessage &m, ChatHistoryView *) {
             // Text that reads as one address and opens another: hovering it says so.
             m.text(QStringLiteral("Forwarded from a mail, looks odd: payroll moved to "))
                 .link(QStringLiteral("https://payroll-example.net/login"), QStringLiteral("https://payroll.example.com"));
         }},
        {"Ann", [&pics](ChatMessage &m, ChatHistoryView *) {
             m.text(QStringLiteral("Lunch poll is a great idea ")).picture(pics.path(DemoPictures::Icon));
         }},
    };

    // The showcase is served first and chatter fills the rest. With its ten entries, a count of 50
    // gives 10 showcase and 40 chatter messages, and a count of 4 gives 4 and none.
    const int showcaseCount = qMin(messageCount, showcase.size());
    const int chatterCount = messageCount - showcaseCount;
    const int chatterSize = int(sizeof(chatter) / sizeof(chatter[0]));
    QTime time(9, 0);
    for (int i = 0; i < chatterCount; ++i) {
        // The index wraps around the 24 lines, so 40 messages use all of them once and the first
        // 16 again.
        const Chatter &c = chatter[i % chatterSize];
        ChatMessage message(QString::fromUtf8(c.sender), time);
        // Addresses inside the chatter become links, so the table can hold them as ordinary text.
        message.linkedText(QString::fromUtf8(c.text));
        history->appendMessage(message);
        // The gaps run 1, 2, 3 minutes and start over, which gives 9:00, 9:01, 9:03, 9:06 and so
        // on. QTime wraps at midnight: at two minutes on average, the chatter message with index
        // 450 is back at 00:00.
        time = time.addSecs(60 * (1 + i % 3));
    }
    // Starts late enough to take the end of the list: for a count of 4 the indexes are 6 to 9.
    for (int i = showcase.size() - showcaseCount; i < showcase.size(); ++i) {
        ChatMessage message(QString::fromUtf8(showcase.at(i).sender), time);
        // The parts have to be in place before the append, which hands over the finished message.
        showcase.at(i).build(message, history);
        history->appendMessage(message);
        // The clock runs on from the last chatter message, so the times stay in order across the
        // two loops.
        time = time.addSecs(120);
    }
}

void DemoConversation::seedDraft(ChatComposeView *compose) const
{
    // Seeding replaces a draft rather than adding to it.
    compose->clear();
    compose->insertPlainText(QStringLiteral("Which one goes on the invite? "));
    // Mixes different pictures in one line of text, in the order they will appear.
    const DemoPictures::Picture shown[] = {DemoPictures::Banner, DemoPictures::Portrait, DemoPictures::Sunset,
                                           DemoPictures::Icon};
    for (DemoPictures::Picture picture : shown) {
        // A fresh variable for each round, since the compose view is handed the variable itself
        // and not a temporary.
        QString path = m_pictures.path(picture);
        compose->insertImageThumb(path);
        // The space parts one thumbnail from the next, and after the last one it leaves room to go
        // on typing.
        compose->insertPlainText(QStringLiteral(" "));
    }
}
