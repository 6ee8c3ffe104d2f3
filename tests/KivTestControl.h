// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTESTCONTROL_H
#define KIVTESTCONTROL_H

#include <QPointer>
#include <QTextCharFormat>
#include <QWidget>

#include "KivOleControlInterface.h"
#include "objects/KivOleControlFormat.h"

// A hosted control for the tests: a real, empty QWidget of a fixed size, and a
// record of every call the library makes on it.
class KivTestControl : public KivOleControlInterface
{
public:
    explicit KivTestControl(const QSize &size = QSize(100, 30))
        : m_widget(new QWidget)
        , m_size(size)
    {
        m_widget->resize(size);
        m_widget->setAutoFillBackground(true);
    }

    ~KivTestControl() override
    {
        // Once inserted the widget belongs to the viewport.
        if (m_widget && !m_widget->parent())
            delete m_widget.data();
    }

    QWidget *widget() override { return m_widget; }

    QSizeF controlSize(qreal availableWidth, qreal availableHeight) override
    {
        ++sizeCalls;
        lastAvailableWidth = availableWidth;
        lastAvailableHeight = availableHeight;
        return QSizeF(m_size);
    }

    void initFormat(QTextCharFormat &format) override
    {
        ++initCalls;
        controlInFormatAtInit = KivOleControlFormat(format).control();
        // Whatever is added here must end up on the inserted character.
        format.setToolTip(QStringLiteral("test control"));
    }

    void setSelected(bool selected) override
    {
        ++selectedCalls;
        lastSelected = selected;
    }

    void setHost(KivOleHostInterface *newHost) override
    {
        ++hostCalls;
        host = newHost;
        parentAtSetHost = m_widget->parentWidget();
    }

    // Changes the size the control asks for, and its widget's size with it.
    void setSize(const QSize &size)
    {
        m_size = size;
        m_widget->resize(size);
    }

    QPointer<QWidget> m_widget;
    QSize m_size;
    int sizeCalls = 0;
    qreal lastAvailableWidth = -1;
    qreal lastAvailableHeight = -1;
    int initCalls = 0;
    KivOleControlInterface *controlInFormatAtInit = nullptr;
    int selectedCalls = 0;
    bool lastSelected = false;
    int hostCalls = 0;
    KivOleHostInterface *host = nullptr;
    QWidget *parentAtSetHost = nullptr;
};

// A card that shows the picture @p path and names it in its format, as a
// client's picture card does.
class KivPictureCardControl : public KivTestControl
{
public:
    explicit KivPictureCardControl(const QString &path, const QString &description = QString())
        : path(path)
        , description(description)
    {
    }
    void initFormat(QTextCharFormat &format) override
    {
        KivTestControl::initFormat(format);
        format.setProperty(QTextFormat::ImageName, path);
    }
    QString describe() const override { return description; }

    QString path;
    QString description;
};

#endif // KIVTESTCONTROL_H
