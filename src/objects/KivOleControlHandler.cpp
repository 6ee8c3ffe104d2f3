#include "KivOleControlHandler.h"

#include <QAccessible>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

#include "KivOleControlInterface.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivOleControlFormat.h"

namespace {
// Room left free on either side of a control's widget.
constexpr qreal ControlMargin = 2.0;
// The accessible name the handler last gave a widget: one the client set after
// it differs from it, and is kept.
const char DescribedNameProperty[] = "_kiv_described_name";
}

void KivOleControlHandler::nameByDescription(KivOleControlInterface *control)
{
    QWidget *widget = control ? control->widget() : nullptr;
    if (!widget)
        return;
    const QString own = widget->accessibleName();
    const QVariant given = widget->property(DescribedNameProperty);
    if (!own.isEmpty() && own != given.toString())
        return;
    if (own.isEmpty()) {
        // A button or a label is named by its text.
        const QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        if (iface && !iface->text(QAccessible::Name).isEmpty())
            return;
    }
    const QString described = control->describe();
    if (described == own)
        return;
    widget->setProperty(DescribedNameProperty, described);
    widget->setAccessibleName(described);
}

KivOleControlHandler::KivOleControlHandler(QObject *parent)
    : KivTextObjectHandler(parent)
    , textEdit(qobject_cast<QTextEdit *>(parent))
    , viewport(textEdit ? textEdit->viewport() : nullptr)
{
    // Far widgets are parked before each paint, so that the scrolls after it
    // move only the few near the visible area.
    if (viewport)
        viewport->installEventFilter(this);
}

QWidget *KivOleControlHandler::parking()
{
    if (!parkingWidget) {
        parkingWidget = new QWidget(textEdit);
        parkingWidget->setObjectName(QStringLiteral("kiv_parked_controls"));
        parkingWidget->hide();
    }
    return parkingWidget;
}

void KivOleControlHandler::park(KivOleControlInterface *control)
{
    live.remove(control);
    QWidget *widget = control->widget();
    widget->hide();
    if (widget->parentWidget() != parking())
        widget->setParent(parking());
}

void KivOleControlHandler::insertControl(QTextCursor *cursor, KivOleControlInterface *control,
                                         KivOleHostInterface *host)
{
    if (!textEdit || !control)
        return;
    // Hidden, off the viewport, until its character is drawn.
    park(control);
    control->setHost(host);
    // Only for a reader that listens: the name costs an accessible interface.
    if (QAccessible::isActive())
        nameByDescription(control);
    controlList.append(control);
    listed.insert(control);
    detached.remove(control);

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
    // Parked widgets are hidden already.
    for (KivOleControlInterface *control : qAsConst(live))
        control->widget()->hide();
}

void KivOleControlHandler::clearControls()
{
    for (KivOleControlInterface *control : qAsConst(controlList))
        control->widget()->deleteLater();
    controlList.clear();
    placedAt.clear();
    measured.clear();
    placements.clear();
    detached.clear();
    listed.clear();
    live.clear();
}

void KivOleControlHandler::release(KivOleControlInterface *control)
{
    // The control object stays the client's: only its widget was ever ours.
    control->widget()->deleteLater();
    controlList.removeAll(control);
    listed.remove(control);
    placedAt.remove(control);
    measured.remove(control);
    live.remove(control);
}

std::vector<KivOleControlHandler::Placement> KivOleControlHandler::placementsIn(QTextDocument *doc, int from,
                                                                                 int to) const
{
    std::vector<Placement> found;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = fragment.position();
            if (start >= to)
                break;
            if (start + fragment.length() <= from)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat() && format.objectType() != KivOleControlFormat::OleControlObject)
                continue;
            KivOleControlInterface *control = KivOleControlFormat(format).control();
            if (!control || !listed.contains(control))
                continue;
            // Qt joins neighbouring characters of one format into one fragment.
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                const int position = start + i;
                if (text.at(i) == QChar::ObjectReplacementCharacter && position >= from && position < to)
                    found.push_back({position, control});
            }
        }
    }
    return found;
}

void KivOleControlHandler::documentChanged(QTextDocument *doc, int from, int removed, int added)
{
    if (controlList.isEmpty())
        return;
    const auto byPosition = [](const Placement &p, int position) { return p.position < position; };
    const auto first = std::lower_bound(placements.begin(), placements.end(), from, byPosition);
    const auto last = std::lower_bound(first, placements.end(), from + removed, byPosition);
    QVector<KivOleControlInterface *> touched;
    for (auto it = first; it != last; ++it)
        touched.append(it->control);
    const auto index = first - placements.begin();
    placements.erase(first, last);
    for (auto it = placements.begin() + index; it != placements.end(); ++it)
        it->position += added - removed;

    // What the changed range holds now: a format change or an undo brings the
    // same controls back, an insertion new ones.
    const std::vector<Placement> found = placementsIn(doc, from, from + added);
    placements.insert(placements.begin() + index, found.begin(), found.end());
    for (const Placement &p : found)
        detached.remove(p.control);

    if (!touched.isEmpty()) {
        QSet<KivOleControlInterface *> remaining;
        for (const Placement &p : placements)
            remaining.insert(p.control);
        for (KivOleControlInterface *control : qAsConst(touched)) {
            if (remaining.contains(control) || detached.contains(control))
                continue;
            // Gone from the text: it must not stay over other messages.
            park(control);
            placedAt.remove(control);
            detached.insert(control);
        }
    }
    releaseUnreachable(doc);
}

void KivOleControlHandler::releaseUnreachable(QTextDocument *doc)
{
    // An undo or redo step could put the character back, with the pointer
    // in its format: until none is left the widget must go on existing.
    if (detached.isEmpty() || (doc->isUndoRedoEnabled() && (doc->isUndoAvailable() || doc->isRedoAvailable())))
        return;
    const QSet<KivOleControlInterface *> gone = detached;
    detached.clear();
    for (KivOleControlInterface *control : gone)
        release(control);
}

QVector<int> KivOleControlHandler::remeasuredControlPositions(QTextDocument *doc)
{
    QSet<KivOleControlInterface *> changed;
    QVector<int> positions;
    for (const Placement &p : placements) {
        const auto last = measured.constFind(p.control);
        // Not measured yet: the layout has not reached it and will ask then.
        if (last == measured.cend())
            continue;
        if (!changed.contains(p.control) && measure(doc, p.control) == *last)
            continue;
        changed.insert(p.control);
        positions.append(p.position);
    }
    return positions;
}

bool KivOleControlHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport && event->type() == QEvent::Paint && !live.isEmpty())
        parkFarControls();
    return QObject::eventFilter(watched, event);
}

void KivOleControlHandler::parkFarControls()
{
    // Far widgets are hidden; widgets within a viewport's height of the visible
    // area stay shown, so that a short scroll moves them along as Qt moves any
    // child. Hidden ones stay children of the viewport up to a budget (showing
    // one again is cheap, reparenting is not); beyond it they are parked.
    constexpr int LiveBudget = 32;
    const int margin = viewport->height();
    const QRect near = viewport->rect().adjusted(0, -margin, 0, margin);
    QVector<KivOleControlInterface *> far;
    for (KivOleControlInterface *control : qAsConst(live)) {
        QWidget *widget = control->widget();
        if (!widget->geometry().intersects(near)) {
            widget->hide();
            far.append(control);
        }
    }
    for (int i = 0; i < far.size() && live.size() > LiveBudget; ++i)
        park(far.at(i));
}

QSizeF KivOleControlHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    KivOleControlInterface *control = KivOleControlFormat(format).control();
    if (!control) {
        // Qt places an object of width 0 that has a frame (every image HTML
        // brings) as a float, and every later line then looks through the floats.
        // The layout's smallest unit is invisible and keeps a plain image inline.
        if (format.objectType() == QTextFormat::ImageObject)
            return QSizeF(NoRoomWidth, 0);
        return QSizeF(0, 0);
    }
    const QSizeF size = measure(doc, control);
    if (listed.contains(control))
        measured.insert(control, size);
    return size;
}

QSizeF KivOleControlHandler::measure(QTextDocument *doc, KivOleControlInterface *control) const
{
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
    if (viewport && widget->parentWidget() != viewport && listed.contains(control)) {
        widget->setParent(viewport);
        live.insert(control);
    }
    widget->move(r.topLeft().toPoint());
    // What the control says may have changed since it was last shown.
    if (QAccessible::isActive())
        nameByDescription(control);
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
