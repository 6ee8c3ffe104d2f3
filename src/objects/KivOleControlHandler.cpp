// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivOleControlHandler.h"

#include <QAccessible>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

#include "KivOleControlInterface.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivOleControlFormat.h"

namespace {
// Room left free on either side of a control's widget.
constexpr qreal ControlMargin = 2.0;
}

void KivOleControlHandler::nameByDescription(KivOleControlInterface *control)
{
    const auto entry = entries.find(control);
    QWidget *widget = entry != entries.end() ? entry->widget.data() : nullptr;
    if (!widget)
        return;
    // A name other than the one given here last is the client's, and is kept.
    const QString own = widget->accessibleName();
    if (!own.isEmpty() && own != entry->describedName)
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
    entry->describedName = described;
    widget->setAccessibleName(described);
}

KivOleControlHandler::KivOleControlHandler(QTextDocument *document)
    : KivTextObjectHandler(document)
    , document(document)
{
}

KivOleControlHandler::~KivOleControlHandler() = default;

void KivOleControlHandler::setSite(KivControlSite *newSite)
{
    site = newSite;
}

void KivOleControlHandler::insertControl(QTextCursor *cursor, KivOleControlInterface *control,
                                         KivOleHostInterface *host)
{
    if (!site || !control || !control->widget())
        return;
    QWidget *widget = control->widget();
    Entry &entry = entries[control];
    if (!entry.widget) {
        entry.widget = widget;
        entry.id = freeIds.isEmpty() ? ++nextId : freeIds.takeLast();
        byWidget.insert(widget, control);
        // A widget deleted under us (WA_DeleteOnClose, a client's delete) is a
        // released control: nothing may reach it again.
        connect(widget, &QObject::destroyed, this,
                [this, control](QObject *gone) { widgetVanished(control, gone); });
    }
    controlList.append(control);
    detached.remove(control);
    // Hidden, off the viewport, until its character is drawn.
    site->parkWidget(widget);
    control->setHost(host);
    // Only for a reader that listens: the name costs an accessible interface.
    if (QAccessible::isActive())
        nameByDescription(control);

    const QTextCharFormat saved = cursor->charFormat();
    KivOleControlFormat format;
    format.mergeFrom(saved);
    format.setControl(control, entry.id);
    control->initFormat(format);
    cursor->insertText(QString(QChar::ObjectReplacementCharacter), format);
    cursor->setCharFormat(saved);
}

void KivOleControlHandler::hideControls()
{
    if (site)
        site->hideWidgets();
}

KivOleControlInterface *KivOleControlHandler::liveControl(const QTextFormat &format) const
{
    const KivOleControlFormat controlFormat(format);
    KivOleControlInterface *control = controlFormat.control();
    // Looked up before anything is called: a released control may be freed.
    const auto entry = entries.constFind(control);
    if (!control || entry == entries.cend() || !entry->widget
        || entry->id != controlFormat.intProperty(KivOleControlFormat::OleControlId))
        return nullptr;
    return control;
}

int KivOleControlHandler::positionOf(KivOleControlInterface *control) const
{
    // Where it was drawn, unless the text has moved since.
    const auto placed = placedAt.constFind(control);
    if (placed != placedAt.cend() && holdsControl(*placed, control))
        return *placed;
    for (const Placement &p : placements) {
        if (p.control == control)
            return p.position;
    }
    return -1;
}

QWidget *KivOleControlHandler::widgetOf(KivOleControlInterface *control) const
{
    return entries.value(control).widget;
}

KivOleControlInterface *KivOleControlHandler::controlOf(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (KivOleControlInterface *control = byWidget.value(w))
            return control;
    }
    return nullptr;
}

void KivOleControlHandler::detach(KivOleControlInterface *control)
{
    // Gone from the text: it must not stay over other messages.
    if (QWidget *widget = widgetOf(control)) {
        if (site)
            site->parkWidget(widget);
    }
    placedAt.remove(control);
    detached.insert(control);
}

void KivOleControlHandler::release(KivOleControlInterface *control, bool reuseId)
{
    const Entry entry = entries.take(control);
    for (auto it = byWidget.begin(); it != byWidget.end();) {
        if (it.value() == control)
            it = byWidget.erase(it);
        else
            ++it;
    }
    // The control object stays the client's: only its widget was ever ours.
    if (entry.widget) {
        disconnect(entry.widget, &QObject::destroyed, this, nullptr);
        entry.widget->deleteLater();
    }
    if (reuseId && entry.id > 0)
        freeIds.append(entry.id);
    controlList.removeAll(control);
    placedAt.remove(control);
    measured.remove(control);
    detached.remove(control);
    placements.erase(std::remove_if(placements.begin(), placements.end(),
                                    [control](const Placement &p) { return p.control == control; }),
                     placements.end());
    if (onRelease)
        onRelease(control);
}

void KivOleControlHandler::widgetVanished(KivOleControlInterface *control, const QObject *widget)
{
    if (site)
        site->forgetWidget(widget);
    // Its characters may still stand in the text: their id stays taken.
    if (entries.contains(control))
        release(control, false);
}

std::vector<KivOleControlHandler::Placement> KivOleControlHandler::placementsIn(int from, int to) const
{
    std::vector<Placement> found;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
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
            KivOleControlInterface *control = liveControl(format);
            if (!control)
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

void KivOleControlHandler::documentChanged(int from, int removed, int added)
{
    if (entries.isEmpty())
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
    const std::vector<Placement> found = placementsIn(from, from + added);
    placements.insert(placements.begin() + index, found.begin(), found.end());
    for (const Placement &p : found)
        detached.remove(p.control);

    if (!touched.isEmpty()) {
        QSet<KivOleControlInterface *> remaining;
        for (const Placement &p : placements)
            remaining.insert(p.control);
        for (KivOleControlInterface *control : qAsConst(touched)) {
            if (!remaining.contains(control) && !detached.contains(control) && entries.contains(control))
                detach(control);
        }
    }
    // An empty document holds no control, whatever was tracked.
    if (document->isEmpty()) {
        for (KivOleControlInterface *control : qAsConst(controlList)) {
            if (!detached.contains(control))
                detach(control);
        }
        placements.clear();
    }
    releaseUnreachable();
}

void KivOleControlHandler::releaseUnreachable()
{
    // An undo or redo step could put the character back, with the pointer
    // in its format: until none is left the widget must go on existing.
    if (detached.isEmpty()
        || (document->isUndoRedoEnabled() && (document->isUndoAvailable() || document->isRedoAvailable())))
        return;
    const QSet<KivOleControlInterface *> gone = detached;
    for (KivOleControlInterface *control : gone)
        release(control, true);
}

QVector<int> KivOleControlHandler::remeasuredControlPositions()
{
    QSet<KivOleControlInterface *> changed;
    QVector<int> positions;
    for (const Placement &p : placements) {
        const auto last = measured.constFind(p.control);
        // Not measured yet: the layout has not reached it and will ask then.
        if (last == measured.cend())
            continue;
        if (!changed.contains(p.control) && measure(p.control) == *last)
            continue;
        changed.insert(p.control);
        positions.append(p.position);
    }
    return positions;
}

QSizeF KivOleControlHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(doc)
    Q_UNUSED(posInDocument)
    KivOleControlInterface *control = liveControl(format);
    if (!control || !site) {
        // Qt places an object of width 0 that has a frame (every image HTML
        // brings) as a float, and every later line then looks through the floats.
        // The layout's smallest unit is invisible and keeps a plain image inline.
        if (format.objectType() == QTextFormat::ImageObject)
            return QSizeF(NoRoomWidth, 0);
        return QSizeF(0, 0);
    }
    const QSizeF size = measure(control);
    measured.insert(control, size);
    return size;
}

QSizeF KivOleControlHandler::measure(KivOleControlInterface *control)
{
    const qreal availableWidth = site->controlWidth() - 2 * document->documentMargin() - 2 * ControlMargin;
    ++measuring;
    const QSizeF size = control->controlSize(availableWidth, 0);
    --measuring;
    return QSizeF(size.width() + 2 * ControlMargin, size.height());
}

void KivOleControlHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                      int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(painter)
    Q_UNUSED(doc)
    KivOleControlInterface *control = liveControl(format);
    if (!control || !site)
        return;
    control->setSelected(site->isSelected(posInDocument));

    // A control inserted twice has one widget for two characters. Moving it off
    // one character repaints that character, which would pull it back, and so on
    // without end; a shown widget therefore stays at the later of its characters.
    QWidget *widget = widgetOf(control);
    const auto placed = placedAt.constFind(control);
    if (widget->isVisible() && placed != placedAt.cend() && *placed > posInDocument
        && holdsControl(*placed, control))
        return;
    placedAt.insert(control, posInDocument);
    // What the control says may have changed since it was last shown.
    if (QAccessible::isActive())
        nameByDescription(control);
    site->placeWidget(widget, rect.adjusted(ControlMargin, 0, -ControlMargin, 0));
}

bool KivOleControlHandler::holdsControl(int posInDocument, KivOleControlInterface *control) const
{
    return document->characterAt(posInDocument) == QChar(QChar::ObjectReplacementCharacter)
        && liveControl(KivFragmentFormat::at(document, posInDocument)) == control;
}
