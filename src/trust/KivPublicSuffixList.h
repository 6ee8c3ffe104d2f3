// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVPUBLICSUFFIXLIST_H
#define KIVPUBLICSUFFIXLIST_H

#include <QString>

/**
 * The Public Suffix List, as the system's libpsl holds it (its built-in copy or
 * the newer distribution file): which names are top-level domains and other
 * suffixes under which anyone can register a name.
 */
class KivPublicSuffixList
{
public:
    KivPublicSuffixList() = delete;

    /**
     * Whether @p suffix (lower case, ASCII or Unicode form) is listed itself,
     * not only by the list's implicit rule that makes any unknown top-level
     * name a suffix. Also true for the special-use names set aside for
     * examples, tests and local networks (example, test, localhost, invalid,
     * local, alt, internal, home.arpa), which name hosts without being listed.
     */
    static bool isListed(const QString &suffix);

    /** Whether @p name (lower case) is itself a public suffix of the list ("co.uk", "com"). */
    static bool isPublicSuffix(const QString &name);
};

#endif // KIVPUBLICSUFFIXLIST_H
