// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef CHATCONTROL_H
#define CHATCONTROL_H

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QTextFormat>

#include <KivOleControlInterface.h>

class KivOleHostInterface;

/**
 * The common part of the demo's hosted controls: a card-like frame as the widget,
 * selection highlighting, and a way back from a character format to the control.
 *
 * The control object holds the state; its card is only the view of it. The
 * history view that shows a control is its QObject parent, so the control
 * outlives the view's document, which keeps a plain pointer to it.
 */
class ChatControl : public QObject, public KivOleControlInterface
{
    Q_OBJECT

public:
    /**
     * Our own format property: the control, set on the character at insertion.
     * The library keeps its pointer under a property of its own that clients are
     * not meant to read, so the demo stores one it owns.
     */
    static constexpr int ControlProperty = QTextFormat::UserProperty + 0x100;

    explicit ChatControl(QObject *parent = nullptr);
    ~ChatControl() override;

    /** The control on a character with format @p format, or null. */
    static ChatControl *fromFormat(const QTextFormat &format);

    QWidget *widget() override;
    /** Sizes the card to what preferredSize() asks and returns that size. */
    QSizeF controlSize(qreal availableWidth, qreal availableHeight) override;
    void initFormat(QTextCharFormat &format) override;
    void setSelected(bool selected) override;
    void setHost(KivOleHostInterface *host) override;

    /** The card, or null once the view released it. */
    QFrame *card() const { return m_card; }
    bool isSelected() const { return m_selected; }

Q_SIGNALS:
    /** The mouse entered the card. */
    void hovered(ChatControl *control);
    /** describe() has a new text. */
    void stateChanged(ChatControl *control);

protected:
    /** The size the control wants on a line @p availableWidth pixels wide. */
    virtual QSize preferredSize(qreal availableWidth) const = 0;
    /** Asks the host for a new layout after the card changed its size. */
    void requestRelayout();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFrameStyle();

    QPointer<QFrame> m_card;
    KivOleHostInterface *m_host = nullptr;
    bool m_selected = false;
};

#endif // CHATCONTROL_H
