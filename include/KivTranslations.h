// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTRANSLATIONS_H
#define KIVTRANSLATIONS_H

#include <QLocale>
#include <QString>

#include "kivrichtextedit_export.h"

/**
 * The library's own translations: its context menu items, link warnings,
 * tooltips, accessible names, the picture dialog and the load error box.
 *
 * They are Qt Linguist catalogues (kivrichtextedit_<language>.qm) installed
 * with each package, in share/kivrichtextedit/translations (Qt 5) or
 * share/kivrichtextedit-qt6/translations (Qt 6). A client loads the one for
 * its user's language once, after creating its QApplication:
 *
 * @code
 * QApplication app(argc, argv);
 * KivTranslations::install(QLocale());
 * @endcode
 *
 * Texts that a client sets through Utilities::MultiLang still come first;
 * every text the table has no entry for goes through QCoreApplication::translate().
 *
 * @since 1.1.0
 */
namespace KivTranslations {

/**
 * The folder holding the installed catalogues, found beside the widget library
 * that is loaded; empty when the library cannot tell where it is.
 *
 * @since 1.1.0
 */
KIVRICHTEXTEDIT_EXPORT QString directory();

/**
 * Loads the catalogue for @p locale from directory() into a QTranslator owned
 * by the application and installs it. Returns false, installing nothing, when
 * there is no application or no catalogue for any of the locale's UI
 * languages; English needs none.
 *
 * @since 1.1.0
 */
KIVRICHTEXTEDIT_EXPORT bool install(const QLocale &locale = QLocale());

} // namespace KivTranslations

#endif // KIVTRANSLATIONS_H
