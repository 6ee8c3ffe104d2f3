// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ChatComposeView.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTime>

#include "ChatMessage.h"

ChatComposeView::ChatComposeView(QWidget *parent)
    : KivRichTextEditView(parent)
{
    setPlaceholderText(tr("Write a message. Ctrl+Return sends it, Ctrl+Tab types a tab."));
    // Picture files dropped or pasted become thumbnails; thumbnails copy and drag
    // out as their files.
    setPictureFileTransfer(true);
    setContextMenuActions(AllContextMenuActions);
    // Tab goes on to Send, as in any form; Ctrl+Tab types a tab.
    setTabChangesFocus(true);
}

void ChatComposeView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        textCursor().insertText(QStringLiteral("\t"));
        e->accept();
        return;
    }
    KivRichTextEditView::keyPressEvent(e);
}

ChatComposeView::~ChatComposeView() = default;

ChatMessage ChatComposeView::message(const QString &sender) const
{
    ChatMessage result(sender, QTime::currentTime());
    bool firstBlock = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!firstBlock)
            result.lineBreak();
        firstBlock = false;
        QString pending;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) {
                pending += fragment.text();
                continue;
            }
            // Text is collected across fragments first, so that an address that
            // changes format half-way still becomes one link.
            result.linkedText(pending);
            pending.clear();
            // Equal thumbnails side by side share one fragment.
            const QString path = format.toImageFormat().name();
            for (int i = 0; i < fragment.length(); ++i)
                result.picture(path);
        }
        result.linkedText(pending);
    }
    return result;
}

QStringList ChatComposeView::pictures() const
{
    QStringList found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            for (int i = 0; i < it.fragment().length(); ++i)
                found << format.toImageFormat().name();
        }
    }
    return found;
}

void ChatComposeView::imageThumbClickEvent(const QString &path)
{
    Q_EMIT pictureClicked(path);
    KivRichTextEditView::imageThumbClickEvent(path);
}

void ChatComposeView::imageThumbDoubleClickEvent(const QString &path)
{
    Q_EMIT pictureOpenRequested(path);
    KivRichTextEditView::imageThumbDoubleClickEvent(path);
}
