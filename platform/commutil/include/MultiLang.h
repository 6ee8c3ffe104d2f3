// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef COMMUTIL_MULTILANG_H
#define COMMUTIL_MULTILANG_H

#include <map>
#include <string>

#include "commutil_export.h"

namespace Utilities {

/**
 * Translated user-interface texts, looked up by their English text.
 *
 * Each language slot holds one table from English key to translated text, both
 * UTF-8. A slot starts empty, so every text comes back in English (the key
 * itself) until the client installs a table:
 *
 * @code
 * Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage)
 *     ->setTable({{"Copy", "Kopieren"}, {"Paste", "Einfügen"}});
 * @endcode
 *
 * Use it from the GUI thread only; the slots are not locked.
 */
class COMMUTIL_EXPORT MultiLang
{
public:
    /** The slot of the language the user interface shows; the widgets read this one. */
    static constexpr int CurrentLanguage = 0;

    /**
     * The translator of language slot @p language, created empty on first use.
     * Never null; the object lives until the process ends.
     */
    static MultiLang *get(int language);

    /**
     * The text for the English @p key: NUL-terminated UTF-8, the key itself when
     * the table has no entry for it, an empty text for a null key. A translated
     * text stays valid until its entry or the whole table is replaced.
     */
    const char *trans(const char *key) const;

    /** Replaces the table of this language with @p table (English key to UTF-8 text). */
    void setTable(std::map<std::string, std::string> table);

    /** Adds or replaces one entry of the table. */
    void setText(const std::string &key, const std::string &text);

    MultiLang(const MultiLang &) = delete;
    MultiLang &operator=(const MultiLang &) = delete;

private:
    MultiLang() = default;

    std::map<std::string, std::string> m_table;
};

} // namespace Utilities

#endif // COMMUTIL_MULTILANG_H
