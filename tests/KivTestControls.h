// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTESTCONTROLS_H
#define KIVTESTCONTROLS_H

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QPushButton>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>

#include "KivOleControlInterface.h"

namespace KivTest {

// A hosted control that is one push button, named by its text, with the text a
// screen reader reads for it (none unless given).
class ButtonControl : public KivOleControlInterface
{
public:
    explicit ButtonControl(const QString &text, const QString &description = QString())
        : button(new QPushButton(text))
        , description(description)
    {
        button->setObjectName(text);
        button->resize(button->sizeHint());
    }
    ~ButtonControl() override
    {
        if (button && !button->parent())
            delete button.data();
    }
    QWidget *widget() override { return button; }
    QSizeF controlSize(qreal, qreal) override { return QSizeF(button->size()); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *) override {}
    QString describe() const override { return description; }

    QPointer<QPushButton> button;
    QString description;
};

// A hosted card: a frame of labels, which names itself nothing.
class FrameControl : public KivOleControlInterface
{
public:
    explicit FrameControl(const QString &description)
        : frame(new QFrame)
        , description(description)
    {
        auto *layout = new QVBoxLayout(frame);
        layout->addWidget(new QLabel(QStringLiteral("Lunch?")));
        layout->addWidget(new QLabel(QStringLiteral("3 votes")));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->resize(120, 60);
    }
    ~FrameControl() override
    {
        if (frame && !frame->parent())
            delete frame.data();
    }
    QWidget *widget() override { return frame; }
    QSizeF controlSize(qreal, qreal) override { return QSizeF(frame->size()); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *) override {}
    QString describe() const override { return description; }

    QPointer<QFrame> frame;
    QString description;
};

} // namespace KivTest

#endif
