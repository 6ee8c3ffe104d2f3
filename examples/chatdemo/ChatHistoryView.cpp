// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ChatHistoryView.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ChatControl.h"
#include "ChatMessage.h"
#include "DemoColors.h"
#include "ImageCardControl.h"

namespace {

QColor senderColor(const QString &sender, const QColor &base)
{
    static const QHash<QString, QColor> known = {
        {QStringLiteral("Ann"), QColor(0x1f, 0x6f, 0xb2)},
        {QStringLiteral("Ben"), QColor(0xc0, 0x56, 0x1c)},
        {QStringLiteral("Chloe"), QColor(0x8a, 0x3f, 0xb0)},
        {QStringLiteral("Dev"), QColor(0x2e, 0x8b, 0x3e)},
    };
    // The same hue, readable on the base, light or dark.
    return DemoColors::readable(known.value(sender, QColor(0x33, 0x33, 0x33)), base);
}

} // namespace

ChatHistoryView::ChatHistoryView(QWidget *parent)
    : KivRichTextBrowserView(parent)
{
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setViewportMargins(10, 6, 10, 6);
    // Everything the library offers on request: where links go, a little slack
    // for a click, Copy link address / Copy picture / Save picture as / Select all.
    setShowLinkTargets(true);
    setLinkClickTolerance(true);
    setContextMenuActions(AllContextMenuActions);
}

ChatHistoryView::~ChatHistoryView() = default;

void ChatHistoryView::appendMessage(const ChatMessage &message)
{
    const bool atBottom = verticalScrollInBottom(BottomTolerance);
    // One edit block for the whole message, laid out once; the user's selection
    // and scroll position stay.
    QTextCursor cursor = beginAppend();

    // Each message has the direction of its own text, not of whatever strong
    // character comes first (a name in another script); the header, a name and a
    // time, follows the window.
    QTextBlockFormat header;
    header.setTopMargin(document()->isEmpty() ? 0 : 10);
    header.setLayoutDirection(layoutDirection());
    QTextCharFormat plain;
    QTextCharFormat name = plain;
    name.setFontWeight(QFont::Bold);
    name.setForeground(senderColor(message.sender(), palette().color(QPalette::Base)));
    QTextCharFormat time = plain;
    time.setForeground(DemoColors::secondaryText(palette(), QPalette::Base));
    time.setFontPointSize(font().pointSizeF() * 0.85);

    if (document()->isEmpty())
        cursor.setBlockFormat(header);
    else
        cursor.insertBlock(header, plain);
    cursor.insertText(message.sender(), name);
    cursor.insertText(QStringLiteral("   "), plain);
    cursor.insertText(message.time().toString(QStringLiteral("HH:mm")), time);

    QTextBlockFormat body;
    body.setTopMargin(2);
    body.setLayoutDirection(message.direction(layoutDirection()));
    cursor.insertBlock(body, plain);
    for (const ChatMessage::Part &part : message.parts()) {
        switch (part.kind) {
        case ChatMessage::Kind::Text:
            cursor.insertText(part.text, plain);
            break;
        case ChatMessage::Kind::Link:
            cursor.setCharFormat(plain);
            appendHyperLink(&cursor, part.target, part.text);
            break;
        case ChatMessage::Kind::Picture: {
            auto *card = new ImageCardControl(part.target, this);
            connect(card, &ImageCardControl::openRequested, this, &ChatHistoryView::pictureOpenRequested);
            insertControl(cursor, card);
            break;
        }
        case ChatMessage::Kind::Control:
            part.control->setParent(this);
            insertControl(cursor, part.control);
            break;
        case ChatMessage::Kind::LineBreak:
            cursor.insertText(QString(QChar::LineSeparator), plain);
            break;
        }
    }

    endAppend(&cursor);
    if (atBottom)
        setVerticalScrollInBottom();
}

void ChatHistoryView::insertControl(QTextCursor &cursor, ChatControl *control)
{
    connect(control, &ChatControl::hovered, this, &ChatHistoryView::controlHovered, Qt::UniqueConnection);
    cursor.setCharFormat(QTextCharFormat());
    appendOleControl(&cursor, control);
}

QString ChatHistoryView::toPlainTextWithControls() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QString line;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            ChatControl *control = ChatControl::fromFormat(fragment.charFormat());
            if (!control) {
                line += fragment.text();
                continue;
            }
            // One fragment may hold the same control more than once.
            for (int i = 0; i < fragment.length(); ++i)
                line += QLatin1Char('[') + control->describe() + QLatin1Char(']');
        }
        line.replace(QChar::LineSeparator, QLatin1Char('\n'));
        line.remove(QChar::ObjectReplacementCharacter);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QList<ChatControl *> ChatHistoryView::controls() const
{
    QList<ChatControl *> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (ChatControl *control = ChatControl::fromFormat(it.fragment().charFormat()))
                found << control;
        }
    }
    return found;
}

void ChatHistoryView::clearHistory()
{
    const QList<ChatControl *> shown = findChildren<ChatControl *>(QString(), Qt::FindDirectChildrenOnly);
    // The library deletes the controls' widgets once the document is empty; the
    // control objects are ours, and only now no document points at them.
    clear();
    for (ChatControl *control : shown)
        control->deleteLater();
}

void ChatHistoryView::linkClickEvent(QString url, bool alternate)
{
    Q_EMIT linkClickReported(url);
    KivRichTextBrowserView::linkClickEvent(url, alternate);
}

void ChatHistoryView::resizeEvent(QResizeEvent *e)
{
    // A new width changes every line's height; the newest message stays in sight.
    const bool atBottom = verticalScrollInBottom(BottomTolerance);
    KivRichTextBrowserView::resizeEvent(e);
    if (atBottom)
        setVerticalScrollInBottom();
}
