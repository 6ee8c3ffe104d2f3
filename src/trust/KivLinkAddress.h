// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVLINKADDRESS_H
#define KIVLINKADDRESS_H

#include <QString>

/**
 * What may be done with the address of a link that came from someone else.
 *
 * Bidirectional controls (U+202E turns "moc.elgoog" into "google.com") and
 * invisible format characters make an address look like another one: such an
 * address is never opened, and wherever it is shown it is shown escaped.
 * A mailto address keeps only the fields a mail program fills in from it
 * (to, cc, bcc, subject, body): fields such as "attach" make some mail
 * programs attach a local file.
 */
class KivLinkAddress
{
public:
    KivLinkAddress() = delete;

    /**
     * Whether @p text holds a bidirectional control, an invisible format
     * character, a control character or another character that shows as
     * nothing; or holds one of them but the control characters once
     * percent-decoded (an encoded line break in a mail body is text).
     */
    static bool hasHiddenCharacters(const QString &text);

    /**
     * @p text with every character that hasHiddenCharacters() looks for
     * written as its percent-encoded UTF-8 ("%E2%80%AE"), the way an address
     * bar shows it; everything else as it stands.
     */
    static QString displayForm(const QString &text);

    /**
     * The address the link to @p href stands for: what a click opens and what
     * Copy link address copies. A mailto address comes back with only its
     * to, cc, bcc, subject and body fields (any letter case), every value
     * percent-encoded, without a fragment, and without a field whose value
     * would bring in another field once decoded, or (but for the last field)
     * ends in an unfinished escape that would take the following '&' as one
     * of its digits once decoded ("50%" as a subject before another field
     * goes). An address with hidden
     * characters comes back in displayForm(), and @p openable (when given)
     * is set to false: such an address is shown or copied, never opened.
     */
    static QString linkAddress(const QString &href, bool *openable = nullptr);
};

#endif // KIVLINKADDRESS_H
