// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVPASTEFORMS_H
#define KIVPASTEFORMS_H

#include <QString>

class QMimeData;

/**
 * What a paste into a view takes: one rule, asked by the paste itself, by the
 * test for drops and by the context menu's Paste.
 */
class KivPasteForms
{
public:
    KivPasteForms() = delete;

    /** Whether a paste of @p source inserts something; @p pictureFiles: file lists of pictures count. */
    static bool accepts(const QMimeData *source, bool pictureFiles);

    /** Whether @p source holds another Qt program's rich text. */
    static bool hasQtRichText(const QMimeData *source);
    /** That rich text: UTF-8 HTML. */
    static QString qtRichText(const QMimeData *source);
};

#endif // KIVPASTEFORMS_H
