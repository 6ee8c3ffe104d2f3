// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVBENCHCONTROL_H
#define KIVBENCHCONTROL_H

#include <QTextCharFormat>
#include <QWidget>

#include "KivOleControlInterface.h"

// A hosted control as a client would make one: a fixed-size widget.
class KivBenchControl : public KivOleControlInterface
{
public:
    explicit KivBenchControl(const QSize &size)
        : m_widget(new QWidget)
        , m_size(size)
    {
        m_widget->resize(size);
    }
    // Once inserted the widget is the viewport's child and goes with the view.
    ~KivBenchControl() override = default;

    QWidget *widget() override { return m_widget; }
    QSizeF controlSize(qreal, qreal) override { return QSizeF(m_size); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *) override {}

private:
    QWidget *m_widget;
    QSize m_size;
};

#endif // KIVBENCHCONTROL_H
