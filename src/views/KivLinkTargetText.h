#ifndef KIVLINKTARGETTEXT_H
#define KIVLINKTARGETTEXT_H

#include <QCoreApplication>
#include <QString>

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
     */
    static QString describe(const QString &href, const QString &text);

    /** @p text with every invisible or direction-changing character shown percent-encoded. */
    static QString visibleForm(const QString &text);

    /** Whether @p text holds such a character, also percent-encoded. */
    static bool hasHiddenCharacters(const QString &text);

    /**
     * The host name @p host (as QUrl gives it) in the form that is shown: as it
     * is, unless a label mixes scripts, which then is shown in Punycode.
     */
    static QString displayHost(const QString &host);

    /**
     * The host that @p text names when the whole text reads as an address (a
     * URL, "www." or another host name, an e-mail address), lower case; empty
     * when it reads as none.
     */
    static QString hostOfAddressText(const QString &text);
};

#endif // KIVLINKTARGETTEXT_H
