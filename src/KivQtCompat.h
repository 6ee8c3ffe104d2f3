// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVQTCOMPAT_H
#define KIVQTCOMPAT_H

// The few places where Qt 5.15 and Qt 6 spell the same thing differently, each
// named once so that the code reads alike on both.

#include <QMouseEvent>
#include <QPoint>
#include <QTextDocumentFragment>
#include <QVariant>
#include <QtGlobal>

namespace KivQtCompat {

/** The type argument of QMimeData::retrieveData: a QVariant::Type in Qt 5, a QMetaType in Qt 6. */
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using MimeDataType = QMetaType;
#else
using MimeDataType = QVariant::Type;
#endif

/** A mouse event's point in the receiving widget, rounded as Qt 5's pos() rounds it. */
inline QPoint eventPoint(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->localPos().toPoint();
#endif
}

/** QVariant::convert to the meta-type @p typeId, which Qt 6 takes as a QMetaType. */
inline bool convert(QVariant &value, int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return value.convert(QMetaType(typeId));
#else
    return value.convert(typeId);
#endif
}

/** A fragment's HTML as UTF-8 declares it: Qt 6 has only the UTF-8 form. */
inline QString utf8Html(const QTextDocumentFragment &fragment)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return fragment.toHtml();
#else
    return fragment.toHtml("utf-8");
#endif
}

} // namespace KivQtCompat

#endif // KIVQTCOMPAT_H
