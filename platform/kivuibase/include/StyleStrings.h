// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVUIBASE_STYLESTRINGS_H
#define KIVUIBASE_STYLESTRINGS_H

#include <string>

#include "kivuibase_export.h"

class QColor;

/**
 * The client's style values, by key: colours ("#rrggbb" or a colour name), sizes
 * and the like, shared by every widget of the process.
 *
 * The defaults are the client's stock look. "color_link_blue", until the client
 * sets it, is the application palette's link colour (QPalette::Link), made
 * lighter or darker where needed to reach a contrast of 4.5:1 against the
 * palette's base colour; before a QGuiApplication exists it is "#2a6fdb". A
 * client sets its own values with setStyleString() before it builds its widgets
 * (widgets read a value when they need it, so earlier readers keep what they
 * read). Use these calls from the GUI thread only.
 */

/**
 * The style value for @p key; a reference to an empty string for an unknown or
 * null key. The reference stays valid for the life of the process; a later
 * setStyleString() of the same key, or a new palette for a default that follows
 * it, changes the text it refers to.
 */
KIVUIBASE_EXPORT const std::string &getStyleString(const char *key);

/**
 * Sets the style value for @p key (ignored for a null key). An empty value puts
 * the default back.
 */
KIVUIBASE_EXPORT void setStyleString(const char *key, const std::string &value);

/**
 * The WCAG 2 contrast ratio of two colours, from 1 (the same luminance) to 21
 * (black on white), in either order: the measure the link colour's default is
 * made readable by.
 */
KIVUIBASE_EXPORT double styleContrastRatio(const QColor &a, const QColor &b);

#endif // KIVUIBASE_STYLESTRINGS_H
