#ifndef KIVTESTCONTROLS_H
#define KIVTESTCONTROLS_H

#include <QPointer>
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

} // namespace KivTest

#endif
