// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "ChatMessageBuilder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QPalette>
#include <QTextCursor>

#include <KivRichTextBrowserView.h>

#include "ChatControl.h"
#include "ChatHistoryModel.h"
#include "ChatMessage.h"
#include "DemoPictures.h"
#include "FileTransferControl.h"
#include "ImageCardControl.h"

namespace {

// Turns one row of a history model into rich text through a cursor: a sender and time line, the
// body with its links, then a card if the row's kind calls for one. A second path gives the same
// row as plain text, so a change to what one shows usually needs the same change in the other.
// Both resolve a picture's target the same way. Each card made is counted and stays counted until
// the view hands it back for deletion.
QColor senderColor(const QString &sender)
{
    static const QHash<QString, QColor> known = {
        {QStringLiteral("Ann"), QColor(0x1f, 0x6f, 0xb2)},
        {QStringLiteral("Ben"), QColor(0xc0, 0x56, 0x1c)},
        {QStringLiteral("Chloe"), QColor(0x8a, 0x3f, 0xb0)},
        {QStringLiteral("Dev"), QColor(0x2e, 0x8b, 0x3e)},
    };
    const QColor color = known.value(sender, QColor(0x33, 0x33, 0x33));
    // The palette is read on each call, so a message built after a colour scheme change gets the
    // new shade. Lightness runs from 0 to 255. lighter(190) multiplies the HSV value by 1.9; Ben's
    // 192 would pass 255, so Qt caps it and lowers the saturation instead, which gives a paler
    // orange.
    const bool darkBase = QGuiApplication::palette().color(QPalette::Base).lightness() < 128;
    return darkBase ? color.lighter(190) : color;
}

QString header(const QModelIndex &index)
{
    // Repeats the spacing and date format that buildMessage() writes, so the copied text matches
    // the view.
    return index.data(ChatHistoryModel::SenderRole).toString() + QStringLiteral("   ")
        + index.data(ChatHistoryModel::TimeRole).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// The pictures are kept by reference and must outlive the builder.
ChatMessageBuilder::ChatMessageBuilder(const DemoPictures &pictures, QObject *parent)
    : QObject(parent)
    , m_pictures(pictures)
{
}

ChatMessageBuilder::~ChatMessageBuilder() = default;

QString ChatMessageBuilder::picturePath(const QString &target) const
{
    static const QHash<QString, DemoPictures::Picture> names = {
        {QStringLiteral("sunset"), DemoPictures::Sunset}, {QStringLiteral("banner"), DemoPictures::Banner},
        {QStringLiteral("portrait"), DemoPictures::Portrait}, {QStringLiteral("square"), DemoPictures::Square},
        {QStringLiteral("chart"), DemoPictures::Chart}, {QStringLiteral("icon"), DemoPictures::Icon},
    };
    const auto it = names.constFind(target);
    // A target that is not one of the short names is taken as a file path. The match is case
    // sensitive.
    return it == names.cend() ? target : m_pictures.path(*it);
}

QString ChatMessageBuilder::pictureText(const QString &path) const
{
    // What the card's describe() says, without making a card.
    auto it = m_pictureSizes.find(path);
    // QImageReader::size() gives an invalid size for a file it cannot read. That result is cached
    // too, so each path is probed once and a file that changes later keeps its first answer.
    if (it == m_pictureSizes.end())
        it = m_pictureSizes.insert(path, QImageReader(path).size());
    const QString name = QFileInfo(path).fileName();
    if (it->isEmpty())
        return ImageCardControl::tr("Picture %1 (unreadable)").arg(name);
    return ImageCardControl::tr("Picture %1, %2 × %3").arg(name).arg(it->width()).arg(it->height());
}

void ChatMessageBuilder::buildMessage(KivRichTextBrowserView *view, QTextCursor *cursor, const QModelIndex &index)
{
    QTextBlockFormat head;
    head.setTopMargin(10);
    // The header goes into the block the cursor already stands in; the body then opens a block of
    // its own.
    cursor->setBlockFormat(head);
    QTextCharFormat plain;
    QTextCharFormat name;
    name.setFontWeight(QFont::Bold);
    const QString sender = index.data(ChatHistoryModel::SenderRole).toString();
    name.setForeground(senderColor(sender));
    QTextCharFormat time;
    time.setForeground(QColor(0x8a, 0x90, 0x99));
    time.setFontPointSize(view->font().pointSizeF() * 0.85);
    cursor->insertText(sender, name);
    cursor->insertText(QStringLiteral("   "), plain);
    cursor->insertText(index.data(ChatHistoryModel::TimeRole).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                       time);

    QTextBlockFormat body;
    body.setTopMargin(2);
    // Passing the plain format stops the small grey of the time from running on into the body.
    cursor->insertBlock(body, plain);
    // The message serves as a parser here: linkedText() splits the body into parts. Its time is
    // not read, so an invalid one will do.
    ChatMessage message(sender, QTime());
    message.linkedText(index.data(ChatHistoryModel::BodyRole).toString());
    for (const ChatMessage::Part &part : message.parts()) {
        if (part.kind == ChatMessage::Kind::Link) {
            cursor->setCharFormat(plain);
            view->appendHyperLink(cursor, part.target, part.text);
        } else {
            cursor->insertText(part.text, plain);
        }
    }

    ChatControl *control = nullptr;
    const auto kind = ChatHistoryDatabase::Kind(index.data(ChatHistoryModel::KindRole).toInt());
    const QString target = index.data(ChatHistoryModel::TargetRole).toString();
    if (kind == ChatHistoryDatabase::Kind::Picture) {
        // The builder is the card's parent, so a card that is never handed back is deleted with
        // the builder.
        auto *card = new ImageCardControl(picturePath(target), this);
        connect(card, &ImageCardControl::openRequested, this, &ChatMessageBuilder::pictureOpenRequested);
        control = card;
    } else if (kind == ChatHistoryDatabase::Kind::FileTransfer) {
        control = new FileTransferControl(target, index.data(ChatHistoryModel::SizeRole).toLongLong(), 100, this);
    }
    if (control) {
        connect(control, &ChatControl::hovered, this, &ChatMessageBuilder::controlHovered);
        ++m_live;
        // A line separator, unlike a new block, keeps the card in the body's paragraph and under
        // its margins.
        cursor->insertText(QString(QChar::LineSeparator), plain);
        cursor->setCharFormat(QTextCharFormat());
        view->appendOleControl(cursor, control);
    }
}

void ChatMessageBuilder::releaseControl(KivOleControlInterface *control)
{
    // Balances the increment in buildMessage(), so it must run once for each control. The cast
    // below holds because buildMessage() appends nothing but ChatControl objects, and
    // deleteLater() leaves the pointer usable for callers still on the stack.
    --m_live;
    // The card's widget is on its way out already; the control goes with it.
    static_cast<ChatControl *>(control)->deleteLater();
}

QString ChatMessageBuilder::messageText(const QModelIndex &index) const
{
    QString text = header(index) + QLatin1Char('\n') + index.data(ChatHistoryModel::BodyRole).toString();
    const auto kind = ChatHistoryDatabase::Kind(index.data(ChatHistoryModel::KindRole).toInt());
    const QString target = index.data(ChatHistoryModel::TargetRole).toString();
    if (kind == ChatHistoryDatabase::Kind::Picture) {
        text += QStringLiteral("\n[") + pictureText(picturePath(target)) + QLatin1Char(']');
    } else if (kind == ChatHistoryDatabase::Kind::FileTransfer) {
        // The C locale keeps the text the same on every desktop, and SI units count in thousands:
        // 1200000 bytes become 1.2 MB.
        const QString size = QLocale::c().formattedDataSize(index.data(ChatHistoryModel::SizeRole).toLongLong(), 1,
                                                            QLocale::DataSizeSIFormat);
        // The two-argument arg() fills both places in one pass, so a percent sign and digit in the
        // file name are not taken for a place marker.
        text += QStringLiteral("\n[") + FileTransferControl::tr("%1, %2, received").arg(target, size) + QLatin1Char(']');
    }
    return text;
}
