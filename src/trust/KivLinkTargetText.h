// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVLINKTARGETTEXT_H
#define KIVLINKTARGETTEXT_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

/**
 * What a person is told about a link before following it: where it goes, in a
 * form that cannot be mistaken for another address, and a plain warning when
 * the visible text reads as an address of another host.
 *
 * Link text and target come from peers. Nothing of them is obeyed: characters
 * that change the direction of text or are invisible are shown percent-encoded
 * ("%E2%80%AE"), as link text and address bars show them, look-alike host names
 * of mixed scripts are shown in their ASCII (Punycode) form, and the result is
 * plain text.
 */
class KivLinkTargetText
{
    // Its texts are translated in its own context, which lupdate finds.
    Q_DECLARE_TR_FUNCTIONS(KivLinkTargetText)

public:
    KivLinkTargetText() = delete;

    /** The longest target or text shown, in characters; longer ones are cut with an ellipsis. */
    static constexpr int MaxShown = 300;

    /**
     * The description of the link to @p href whose visible text is @p text:
     * the target on the first line, then any warnings, one a line. Plain text.
     * @p visibleWords, when given, is the text the warning reads instead of
     * @p text: the link text with the rest of the words it stands in, as the
     * line shows them (neighbouring links and plain text that touch it).
     */
    static QString describe(const QString &href, const QString &text, const QString &visibleWords = QString());

    /** @p text with every invisible or direction-changing character shown percent-encoded. */
    static QString visibleForm(const QString &text);

    /** Whether @p text holds such a character, also percent-encoded. */
    static bool hasHiddenCharacters(const QString &text);

    /**
     * The host name @p host (as QUrl gives it) in the form that is shown: as it
     * is, unless it could pass for another name, which then is shown in
     * Punycode: a label that mixes scripts, holds a symbol beyond ASCII, or is
     * written in one other script only in letters that look Latin (unless the
     * top-level domain is of that script).
     */
    static QString displayHost(const QString &host);

    /**
     * The host that @p text names when the whole text reads as an address (a
     * URL, "www." or another host name, an e-mail address), lower case; empty
     * when it reads as none.
     */
    static QString hostOfAddressText(const QString &text);

    /**
     * The hosts that the address-shaped words of @p text name, each once, in
     * the order they come; words end at blanks of any kind. A word reads as an
     * address when it is a URL, a mail address, "www." and a host, a dotted
     * quad, or a host name under a top-level domain of the Public Suffix List;
     * a name whose last label is a file type ("README.md") names a file.
     */
    static QStringList hostsOfAddressWords(const QString &text);
};

#endif // KIVLINKTARGETTEXT_H
