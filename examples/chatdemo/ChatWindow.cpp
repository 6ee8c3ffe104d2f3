// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ChatWindow.h"

#include "DemoColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ChatComposeView.h"
#include "ChatControl.h"
#include "ChatHistoryView.h"
#include "ChatMessage.h"
#include "PictureViewer.h"

namespace {
// Ties a compose area, a history and a status bar together. Menu, shortcut and button all reach
// the same actions; sending takes the composed message as a value, appends it to the history and
// then clears the draft. Signals from the two views come back as short status bar messages or open
// a picture viewer. The status bar is the one place for feedback, so a newer message replaces the
// one before it.
constexpr int StatusTimeoutMs = 6000;

QString imageFileFilter()
{
    // The result has the form Pictures (*.png *.jpg), with the formats the installed image plugins
    // can read.
    QStringList patterns;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats)
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return ChatWindow::tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
}
} // namespace

ChatWindow::ChatWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_pictureFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
{
    setWindowTitle(tr("kivrichtextedit chat demo"));

    // Both views start without a parent; the layouts and the splitter below take them over, and
    // with them the duty to delete them.
    m_history = new ChatHistoryView;
    m_compose = new ChatComposeView;
    m_compose->setMinimumHeight(60);

    auto *insertAction = new QAction(tr("Insert &picture…"), this);
    insertAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(insertAction, &QAction::triggered, this, &ChatWindow::insertPicture);
    m_sendAction = new QAction(tr("&Send"), this);
    // Qt tells the main Return key from the Enter key of the number pad, so both are listed.
    m_sendAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(m_sendAction, &QAction::triggered, this, &ChatWindow::send);
    auto *copyAction = new QAction(tr("&Copy history as text"), this);
    copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyAction, &QAction::triggered, this, &ChatWindow::copyHistoryAsText);
    auto *clearAction = new QAction(tr("C&lear history"), this);
    connect(clearAction, &QAction::triggered, this, &ChatWindow::clearHistory);
    auto *quitAction = new QAction(tr("&Quit"), this);
    quitAction->setShortcut(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *chatMenu = menuBar()->addMenu(tr("&Chat"));
    chatMenu->addAction(insertAction);
    chatMenu->addAction(m_sendAction);
    chatMenu->addSeparator();
    chatMenu->addAction(copyAction);
    chatMenu->addAction(clearAction);
    chatMenu->addSeparator();
    chatMenu->addAction(quitAction);
    // The shortcuts work without the menu being open.
    addActions({insertAction, m_sendAction, copyAction});

    auto *title = new QLabel(tr("<b># launch-team</b>&nbsp;&nbsp;<span style=\"color:%1\">"
                                "Ann, Ben, Chloe, Dev and you</span>")
                                 .arg(DemoColors::secondaryText(palette(), QPalette::Window).name()));
    title->setContentsMargins(12, 6, 12, 6);

    auto *insertButton = new QToolButton;
    insertButton->setDefaultAction(insertAction);
    insertButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_sendButton = new QPushButton(tr("Send"));
    m_sendButton->setToolTip(tr("Send the message (Ctrl+Return)"));
    // The click goes through the action, so disabling the action stops the button from sending as
    // well.
    connect(m_sendButton, &QPushButton::clicked, m_sendAction, &QAction::trigger);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(insertButton);
    buttons->addStretch(1);
    buttons->addWidget(m_sendButton);

    auto *composePanel = new QWidget;
    auto *composeLayout = new QHBoxLayout(composePanel);
    composeLayout->setContentsMargins(8, 6, 8, 6);
    composeLayout->addWidget(m_compose, 1);
    composeLayout->addLayout(buttons);
    // Tab leaves the compose area for Send first.
    QWidget::setTabOrder(m_compose, m_sendButton);
    // Both calls have to come after the layout has taken the widgets, because setTabOrder() needs
    // them in the same window.
    QWidget::setTabOrder(m_sendButton, insertButton);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(title);
    setCentralWidget(centralWidget(top, m_history, composePanel));

    connect(m_history, &ChatHistoryView::linkClickReported, this, [this](const QString &url) {
        statusBar()->showMessage(tr("Link clicked: %1 (handed to the URL helper, which opens web and mail "
                                    "addresses only)").arg(url), StatusTimeoutMs);
    });
    // An empty address means that the mouse has left the link. The text shown has no timeout, so
    // it stays while the mouse rests there. Line breaks become dashes because the status bar has a
    // single line.
    connect(m_history, &ChatHistoryView::linkTargetHovered, this, [this](const QString &url, const QString &description) {
        // The description is plain text with hidden characters shown by code;
        // its warnings go on the same line as the target.
        if (url.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(QString(description).replace(QLatin1Char('\n'), QStringLiteral("  \u2014  ")));
    });
    connect(m_history, &ChatHistoryView::linkOpenFailed, this, [this](const QString &url, bool refused) {
        // A peer's address: no character of it may turn the status bar's text around.
        QString shown = url.left(200);
        // Each such character is swapped for U+FFFD one for one: a right-to-left override (U+202E)
        // shows up as a replacement mark rather than reordering the words around it. The cut to
        // 200 keeps a long address from filling the bar.
        for (QChar &c : shown) {
            if (c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
                c = QChar(0xFFFD);
        }
        // A refused address was turned down for its kind; otherwise it was passed on and the
        // desktop failed to open it.
        statusBar()->showMessage(refused ? tr("Not opened: %1 is no web or mail address").arg(shown)
                                         : tr("The desktop could not open %1").arg(shown),
                                 StatusTimeoutMs);
    });
    connect(m_history, &ChatHistoryView::pictureOpenRequested, this, &ChatWindow::openPicture);
    connect(m_history, &ChatHistoryView::controlHovered, this, &ChatWindow::showControlState);
    connect(m_compose, &ChatComposeView::pictureOpenRequested, this, &ChatWindow::openPicture);
    connect(m_compose, &ChatComposeView::pictureClicked, this, [this](const QString &path) {
        statusBar()->showMessage(tr("%1: double click to view it at full size").arg(QFileInfo(path).fileName()),
                                 StatusTimeoutMs);
    });
    statusBar()->showMessage(tr("Ready"));
    m_compose->setFocus();
}

ChatWindow::~ChatWindow() = default;

void ChatWindow::send()
{
    // The message is taken out before anything is cleared, so the early return below leaves the
    // draft as it was.
    const ChatMessage message = m_compose->message(tr("You"));
    if (message.isEmpty()) {
        statusBar()->showMessage(tr("Nothing to send"), StatusTimeoutMs);
        return;
    }
    m_history->appendMessage(message);
    // Clearing comes after the append, when the history has been given the message.
    m_compose->clear();
    m_compose->setFocus();
}

QWidget *ChatWindow::centralWidget(QLayout *top, QWidget *history, QWidget *compose)
{
    // The splitter has no parent until the layout below adopts it, and the returned widget has
    // none until the caller places it, as setCentralWidget() does.
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(history);
    splitter->addWidget(compose);
    // With stretch 1 against 0, extra height from enlarging the window goes to the history and the
    // compose panel keeps its own.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Dragging the handle can shrink a pane to its minimum height but not hide it.
    splitter->setChildrenCollapsible(false);
    // Starting heights that Qt treats as weights: if the splitter is not 680 high, the difference
    // is shared out in proportion.
    splitter->setSizes({560, 120});

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    return central;
}

void ChatWindow::insertPicture()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Insert picture"), m_pictureFolder, imageFileFilter());
    // The path is empty when the dialog is cancelled; the remembered folder then stays as it was.
    if (path.isEmpty())
        return;
    // Stored before the picture is tried, so the next dialog opens in this folder even if the file
    // turns out to be unreadable. Until a first choice the folder is the user's Pictures location.
    m_pictureFolder = QFileInfo(path).absolutePath();
    insertPictureFile(path);
}

bool ChatWindow::insertPictureFile(const QString &path)
{
    // The compose view gets a copy to work with, so the message below names the file as the caller
    // gave it.
    QString name = path;
    if (!m_compose->insertImageThumb(name)) {
        statusBar()->showMessage(tr("%1 is no picture that can be read").arg(QFileInfo(path).fileName()),
                                 StatusTimeoutMs);
        // The focus stays where it was, as nothing was inserted.
        return false;
    }
    m_compose->setFocus();
    return true;
}

void ChatWindow::copyHistoryAsText()
{
    // Replaces whatever the clipboard held.
    QApplication::clipboard()->setText(m_history->toPlainTextWithControls());
    statusBar()->showMessage(tr("History copied as text"), StatusTimeoutMs);
}

void ChatWindow::clearHistory()
{
    // Takes effect at once, without asking; the draft in the compose area is not touched.
    m_history->clearHistory();
    statusBar()->showMessage(tr("History cleared"), StatusTimeoutMs);
}

void ChatWindow::openPicture(const QString &path)
{
    // The window is the viewer's parent, so the viewer cannot outlive it. Each call makes a new
    // viewer, and show() returns without waiting for it to close.
    auto *viewer = new PictureViewer(path, this);
    viewer->show();
}

void ChatWindow::showControlState(ChatControl *control)
{
    // The text is a snapshot taken as the mouse enters; a later change of the control does not
    // update it. The pointer is not kept, so the control may be deleted afterwards.
    statusBar()->showMessage(control->describe(), StatusTimeoutMs);
}
