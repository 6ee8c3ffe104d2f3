#include "StyleStrings.h"

#include <map>

namespace {

std::map<std::string, std::string> &styleTable()
{
    // Never freed: callers hold references into it for the life of the process.
    static auto *table = new std::map<std::string, std::string>{
        {"color_link_blue", "#2a6fdb"},
    };
    return *table;
}

} // namespace

const std::string &getStyleString(const char *key)
{
    static const std::string empty;
    if (!key)
        return empty;
    const auto &table = styleTable();
    const auto it = table.find(key);
    return it == table.end() ? empty : it->second;
}

void setStyleString(const char *key, const std::string &value)
{
    if (key)
        styleTable()[key] = value;
}
