// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "ChatDatabaseWindow.h"

#include "ChatWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <KivMessageHistoryView.h>
#include <KivRichTextBrowserView.h>

#include "ChatComposeView.h"
#include "ChatControl.h"
#include "ChatHistoryModel.h"
#include "ChatMessage.h"
#include "ChatMessageBuilder.h"
#include "PictureViewer.h"

namespace {
// Assembles a chat window around a history model and connects its parts by signals. A composed
// message goes through send(), which flattens it into one database record, and on to the model;
// the row the model then inserts is what brings it into the history view, so nothing here adds it
// to the view directly. The builder is handed to the view and reports back when a picture should
// open or a control is hovered. The status bar is the shared place for feedback, where a later
// text replaces an earlier one.
constexpr int StatusTimeoutMs = 6000;
} // namespace

// The model is asked for its row count at once, so it must not be null. The window keeps the
// pointer for send() but does not delete it.
ChatDatabaseWindow::ChatDatabaseWindow(ChatHistoryModel *model, const DemoPictures &pictures, QWidget *parent)
    : QMainWindow(parent)
    , m_model(model)
{
    setWindowTitle(tr("kivrichtextedit chat demo: %n messages", nullptr, model->rowCount()));
    m_builder = new ChatMessageBuilder(pictures, this);
    m_history = new KivMessageHistoryView;
    KivRichTextBrowserView *document = m_history->documentView();
    document->setFrameShape(QFrame::NoFrame);
    document->document()->setDocumentMargin(8);
    document->setShowLinkTargets(true);
    document->setLinkClickTolerance(true);
    document->setContextMenuActions(KivRichTextEditView::AllContextMenuActions);
    // The date role and the builder are set first, so the view has both by the time it gets the
    // model and its rows.
    m_history->setDateRole(ChatHistoryModel::TimeRole);
    m_history->setBuilder(m_builder);
    m_history->setModel(model);

    m_compose = new ChatComposeView;
    m_compose->setMinimumHeight(60);

    auto *title = new QLabel(tr("<b># launch-team</b>&nbsp;&nbsp;<span style=\"color:#6b7280\">"
                                "the whole history, from an SQLite file</span>"));
    title->setContentsMargins(12, 6, 12, 6);
    m_find = new QLineEdit;
    m_find->setPlaceholderText(tr("Find in the history"));
    m_find->setClearButtonEnabled(true);
    connect(m_find, &QLineEdit::returnPressed, this, &ChatDatabaseWindow::findOlder);
    auto *older = new QPushButton(tr("Older"));
    connect(older, &QPushButton::clicked, this, &ChatDatabaseWindow::findOlder);
    auto *newer = new QPushButton(tr("Newer"));
    connect(newer, &QPushButton::clicked, this, &ChatDatabaseWindow::findNewer);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 8, 0);
    top->addWidget(title, 1);
    top->addWidget(m_find);
    top->addWidget(older);
    top->addWidget(newer);

    m_newMessages = new QPushButton;
    // An explicit hide() keeps the button out of sight when the window is shown. Only a count
    // above zero brings it up, and a count of 0 hides it again.
    m_newMessages->hide();
    connect(m_newMessages, &QPushButton::clicked, m_history, &KivMessageHistoryView::scrollToBottom);
    connect(m_history, &KivMessageHistoryView::newMessagesBelow, this, [this](int count) {
        m_newMessages->setText(tr("%n new message(s) below", nullptr, count));
        m_newMessages->setVisible(count > 0);
    });

    auto *send = new QPushButton(tr("Send"));
    send->setToolTip(tr("Send the message (Ctrl+Return)"));
    // One action serves the shortcuts and the button, so both take the same path into send().
    // Return and the keypad's Enter are different keys to Qt, hence two shortcuts.
    auto *sendAction = new QAction(tr("&Send"), this);
    sendAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(sendAction, &QAction::triggered, this, &ChatDatabaseWindow::send);
    connect(send, &QPushButton::clicked, sendAction, &QAction::trigger);
    // A shortcut works only once its action belongs to a widget; on the window it also works while
    // the compose area has the focus.
    addAction(sendAction);
    auto *composePanel = new QWidget;
    auto *composeLayout = new QHBoxLayout(composePanel);
    composeLayout->setContentsMargins(8, 6, 8, 6);
    composeLayout->addWidget(m_compose, 1);
    composeLayout->addWidget(send, 0, Qt::AlignBottom);

    auto *historyPanel = new QWidget;
    auto *historyLayout = new QVBoxLayout(historyPanel);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(0);
    historyLayout->addWidget(m_history, 1);
    historyLayout->addWidget(m_newMessages, 0, Qt::AlignHCenter);

    setCentralWidget(ChatWindow::centralWidget(top, historyPanel, composePanel));

    connect(document, &KivRichTextBrowserView::linkTargetHovered, this,
            [this](const QString &url, const QString &description) {
                // An empty address means that the mouse left the link. Otherwise the description's
                // line breaks become dashes, as the status bar has a single line; the copy is
                // needed because replace() edits in place.
                if (url.isEmpty())
                    statusBar()->clearMessage();
                else
                    statusBar()->showMessage(QString(description).replace(QLatin1Char('\n'), QStringLiteral("  \u2014  ")));
            });
    connect(m_builder, &ChatMessageBuilder::pictureOpenRequested, this, [this](const QString &path) {
        auto *viewer = new PictureViewer(path, this);
        viewer->show();
    });
    connect(m_builder, &ChatMessageBuilder::controlHovered, this, &ChatDatabaseWindow::showControlState);
    // Without a timeout this text stays until another message replaces or clears it.
    statusBar()->showMessage(tr("%n messages in the history", nullptr, model->rowCount()));
    m_compose->setFocus();
}

// Children left to QObject are deleted in the order they were added, and the builder was added
// before the central widget that holds the view. Deleting the view in the body reverses that
// order, and also takes it out of its parent, so it is not deleted twice.
ChatDatabaseWindow::~ChatDatabaseWindow()
{
    // The view hands its cards back to the builder while both exist.
    delete m_history;
}

// Each early return comes before the compose area is cleared, so a message that is empty or could
// not be written stays there for another try.
void ChatDatabaseWindow::send()
{
    const ChatMessage composed = m_compose->message(tr("You"));
    if (composed.isEmpty()) {
        statusBar()->showMessage(tr("Nothing to send"), StatusTimeoutMs);
        return;
    }
    ChatHistoryDatabase::Message message;
    message.sender = tr("You");
    message.time = QDateTime::currentDateTime();
    for (const ChatMessage::Part &part : composed.parts()) {
        switch (part.kind) {
        case ChatMessage::Kind::Text:
        case ChatMessage::Kind::Link:
            // A link is stored by its visible text alone, since the body is plain text without a
            // place for the link's target.
            message.body += part.text;
            break;
        case ChatMessage::Kind::LineBreak:
            // The stored body stays on one line: "one", a break and "two" become "one two".
            message.body += QLatin1Char(' ');
            break;
        case ChatMessage::Kind::Picture:
            // One picture a message in this store: the first one.
            if (message.kind == ChatHistoryDatabase::Kind::Text) {
                // The changed kind also serves as the mark that a picture was taken: a second
                // picture no longer finds Kind::Text and is passed over.
                message.kind = ChatHistoryDatabase::Kind::Picture;
                message.target = part.target;
            }
            break;
        case ChatMessage::Kind::Control:
            break;
        }
    }
    if (!m_model->appendMessage(message)) {
        statusBar()->showMessage(tr("The message could not be written to the history"), StatusTimeoutMs);
        return;
    }
    // The model has announced the new row by now, so the bottom scrolled to includes the message
    // just sent, even if the reader was far up.
    m_history->scrollToBottom();
    m_compose->clear();
    m_compose->setFocus();
}

void ChatDatabaseWindow::findOlder()
{
    // Return in the find field and the Older button both end here, so pressing Return searches
    // towards older messages.
    if (!m_history->findText(m_find->text(), QTextDocument::FindBackward))
        statusBar()->showMessage(tr("No older message holds \"%1\"").arg(m_find->text()), StatusTimeoutMs);
}

void ChatDatabaseWindow::findNewer()
{
    if (!m_history->findText(m_find->text()))
        statusBar()->showMessage(tr("No newer message holds \"%1\"").arg(m_find->text()), StatusTimeoutMs);
}

void ChatDatabaseWindow::showControlState(ChatControl *control)
{
    // The description is taken when the mouse enters the control; a change of its state after that
    // does not update the text.
    statusBar()->showMessage(control->describe(), StatusTimeoutMs);
}
