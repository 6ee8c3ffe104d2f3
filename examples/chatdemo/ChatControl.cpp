// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ChatControl.h"

#include <QEvent>
#include <QTextCharFormat>

#include <KivOleHostInterface.h>

ChatControl::ChatControl(QObject *parent)
    : QObject(parent)
    , m_card(new QFrame)
{
    m_card->setObjectName(QStringLiteral("chatCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    m_card->installEventFilter(this);
    applyFrameStyle();
}

ChatControl::~ChatControl()
{
    // Null when the view already released it; a card never inserted has no parent.
    delete m_card.data();
}

ChatControl *ChatControl::fromFormat(const QTextFormat &format)
{
    const QVariant value = format.property(ControlProperty);
    if (!value.canConvert<QObject *>())
        return nullptr;
    return qobject_cast<ChatControl *>(value.value<QObject *>());
}

QWidget *ChatControl::widget()
{
    return m_card;
}

QSizeF ChatControl::controlSize(qreal availableWidth, qreal availableHeight)
{
    Q_UNUSED(availableHeight)
    const QSize size = preferredSize(availableWidth);
    // The library reserves the room but leaves the widget's size to us.
    if (m_card)
        m_card->resize(size);
    return QSizeF(size);
}

void ChatControl::initFormat(QTextCharFormat &format)
{
    // Stored as a QObject so that a stale format can never be mistaken for a live
    // control: qobject_cast checks the type when it is read back.
    format.setProperty(ControlProperty, QVariant::fromValue<QObject *>(this));
}

void ChatControl::setSelected(bool selected)
{
    // Called at every draw; restyling only on a change keeps painting cheap.
    if (selected == m_selected)
        return;
    m_selected = selected;
    applyFrameStyle();
}

void ChatControl::setHost(KivOleHostInterface *host)
{
    m_host = host;
}

void ChatControl::requestRelayout()
{
    if (m_host)
        m_host->requestRelayout();
}

bool ChatControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card && event->type() == QEvent::Enter)
        Q_EMIT hovered(this);
    return QObject::eventFilter(watched, event);
}

void ChatControl::applyFrameStyle()
{
    if (!m_card)
        return;
    // From the palette, so that a dark one gets dark cards.
    m_card->setStyleSheet(m_selected
        ? QStringLiteral("#chatCard { background: palette(alternate-base); border: 2px solid palette(highlight);"
                         " border-radius: 6px; }")
        : QStringLiteral("#chatCard { background: palette(alternate-base); border: 1px solid palette(mid);"
                         " border-radius: 6px; }"));
}
