#include "KivOleControlHandler.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "KivOleControlInterface.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivOleControlFormat.h"

namespace {
// Room left free on either side of a control's widget.
constexpr qreal ControlMargin = 2.0;
}

KivOleControlHandler::KivOleControlHandler(QObject *parent)
    : KivTextObjectHandler(parent)
    , textEdit(qobject_cast<QTextEdit *>(parent))
    , viewport(textEdit ? textEdit->viewport() : nullptr)
{
}

void KivOleControlHandler::insertControl(QTextCursor *cursor, KivOleControlInterface *control,
                                         KivOleHostInterface *host)
{
    if (!textEdit || !control)
        return;
    // A reparented widget is hidden: it stays so until its character is drawn.
    control->widget()->setParent(viewport);
    control->setHost(host);
    controlList.append(control);

    const QTextCharFormat saved = cursor->charFormat();
    KivOleControlFormat format;
    format.mergeFrom(saved);
    format.setControl(control);
    control->initFormat(format);
    cursor->insertText(QString(QChar::ObjectReplacementCharacter), format);
    cursor->setCharFormat(saved);
}

void KivOleControlHandler::hideControls()
{
    for (KivOleControlInterface *control : qAsConst(controlList))
        control->widget()->hide();
}

void KivOleControlHandler::clearControls()
{
    for (KivOleControlInterface *control : qAsConst(controlList))
        control->widget()->deleteLater();
    controlList.clear();
    placedAt.clear();
}

QSizeF KivOleControlHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    KivOleControlInterface *control = KivOleControlFormat(format).control();
    if (!control)
        return QSizeF(0, 0);
    const qreal availableWidth = (viewport ? viewport->width() : 0) - 2 * doc->documentMargin() - 2 * ControlMargin;
    const QSizeF size = control->controlSize(availableWidth, 0);
    return QSizeF(size.width() + 2 * ControlMargin, size.height());
}

void KivOleControlHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                      int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(painter)
    KivOleControlInterface *control = KivOleControlFormat(format).control();
    if (!control)
        return;
    QRectF r = rect.adjusted(ControlMargin, 0, -ControlMargin, 0);
    control->setSelected(isSelected(posInDocument));

    // A control inserted twice has one widget for two characters. Moving it off
    // one character repaints that character, which would pull it back, and so on
    // without end; a shown widget therefore stays at the later of its characters.
    QWidget *widget = control->widget();
    const auto placed = placedAt.constFind(control);
    if (widget->isVisible() && placed != placedAt.cend() && *placed > posInDocument
        && holdsControl(doc, *placed, control))
        return;
    placedAt.insert(control, posInDocument);

    if (textEdit) {
        const QScrollBar *hbar = textEdit->horizontalScrollBar();
        const QScrollBar *vbar = textEdit->verticalScrollBar();
        const int h = hbar ? hbar->value() : 0;
        const int v = vbar ? vbar->value() : 0;
        r.translate(-h, -v);
    }
    widget->move(r.topLeft().toPoint());
    widget->setVisible(true);
}

bool KivOleControlHandler::isSelected(int posInDocument)
{
    if (!textEdit)
        return false;
    const QTextCursor cursor = textEdit->textCursor();
    return cursor.selectionStart() <= posInDocument && posInDocument < cursor.selectionEnd();
}

bool KivOleControlHandler::holdsControl(QTextDocument *doc, int posInDocument, KivOleControlInterface *control) const
{
    return doc->characterAt(posInDocument) == QChar(QChar::ObjectReplacementCharacter)
        && KivOleControlFormat(KivFragmentFormat::at(doc, posInDocument)).control() == control;
}
