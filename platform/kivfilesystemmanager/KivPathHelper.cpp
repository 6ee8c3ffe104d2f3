// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivPathHelper.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File names on this platform are bytes; like the toolkit, we take them as UTF-8
// whatever the C locale says, so the result does not depend on setlocale().
bool utf8ToWide(const std::string &in, std::wstring &out)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const unsigned char lead = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= in.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return true;
}

bool wideToUtf8(const std::wstring &in, std::string &out)
{
    out.clear();
    for (const wchar_t wc : in) {
        const auto cp = static_cast<char32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

// A key or file name must stay one name inside its folder.
bool isPlainName(const wchar_t *name)
{
    if (!name || !*name)
        return false;
    const std::wstring s(name);
    return s.find_first_of(L"/\\") == std::wstring::npos && s.find(L"..") == std::wstring::npos;
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd *pw = getpwuid(geteuid()))
            home = pw->pw_dir ? pw->pw_dir : "";
    }
    return home;
}

std::string temporaryRoot()
{
    const std::string overridden = environment("KIV_TEMP_DIR");
    if (!overridden.empty())
        return overridden[0] == '/' ? overridden : std::string();
    // A relative XDG_CACHE_HOME is invalid and ignored, as the base directory rules say.
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = homeFolder();
        if (home.empty() || home[0] != '/')
            return std::string();
        cache = home + "/.cache";
    }
    return cache + "/kivrichtextedit";
}

// Creates the folder if missing, 0700 whatever the umask; an existing one is left as it is.
bool makeFolder(const std::string &path)
{
    if (mkdir(path.c_str(), 0700) == 0)
        return chmod(path.c_str(), 0700) == 0;
    return errno == EEXIST;
}

bool makeFolderPath(const std::string &path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!makeFolder(path.substr(0, slash)))
            return false;
    }
    return makeFolder(path);
}

// The pictures written here are private: the folder must be ours alone, itself
// and not through a link, and its parent must not let others replace it.
bool isPrivateFolder(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat up;
    if (stat(parent.c_str(), &up) != 0)
        return false;
    return (up.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (up.st_mode & S_ISVTX) != 0;
}

} // namespace

namespace KivFile {

std::wstring KivPathHelper::getTempFileFullPathNameW(const wchar_t *key, const wchar_t *fileName)
{
    if (!isPlainName(key) || !isPlainName(fileName))
        return std::wstring();

    std::string root = temporaryRoot();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string keyName;
    if (root.empty() || !wideToUtf8(key, keyName))
        return std::wstring();
    const std::string folder = root == "/" ? "/" + keyName : root + "/" + keyName;
    if (!makeFolderPath(folder) || !isPrivateFolder(folder))
        return std::wstring();

    std::wstring result;
    if (!utf8ToWide(folder, result))
        return std::wstring();
    result += L'/';
    result += fileName;
    return result;
}

} // namespace KivFile
