// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "MultiLang.h"

#include <memory>

namespace Utilities {

MultiLang *MultiLang::get(int language)
{
    // Never freed: callers keep the pointer, and translated texts, for the life
    // of the process.
    static std::map<int, std::unique_ptr<MultiLang>> *slots = new std::map<int, std::unique_ptr<MultiLang>>;
    std::unique_ptr<MultiLang> &slot = (*slots)[language];
    if (!slot)
        slot.reset(new MultiLang);
    return slot.get();
}

const char *MultiLang::trans(const char *key) const
{
    if (!key)
        return "";
    const auto it = m_table.find(key);
    return it == m_table.end() ? key : it->second.c_str();
}

void MultiLang::setTable(std::map<std::string, std::string> table)
{
    m_table = std::move(table);
}

void MultiLang::setText(const std::string &key, const std::string &text)
{
    m_table[key] = text;
}

} // namespace Utilities
