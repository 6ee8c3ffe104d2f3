// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVPATHHELPER_H
#define KIVPATHHELPER_H

#include <string>

#include "kivfilesystemmanager_export.h"

namespace KivFile {

/**
 * Paths in the client's private folders.
 *
 * Every key names a folder of its own under the client's temporary root, which
 * belongs to the user alone:
 *
 * - the folder named by the environment variable @c KIV_TEMP_DIR when it is set
 *   to an absolute path (for clients that keep their data elsewhere, and tests);
 * - otherwise @c $XDG_CACHE_HOME/kivrichtextedit, or @c ~/.cache/kivrichtextedit
 *   when @c XDG_CACHE_HOME is unset or relative.
 *
 * Missing folders are created with mode 0700. A key folder that is a symbolic
 * link, that another user owns, that its group or the world may use, or whose
 * parent others may write to without the sticky bit, is refused.
 */
class KIVFILESYSTEMMANAGER_EXPORT KivPathHelper
{
public:
    /**
     * The full path of @p fileName in the temporary folder of @p key, for
     * instance "/home/ann/.cache/kivrichtextedit/ChatEdit/XXXXXX.jpg"; the folder
     * exists when the call returns.
     *
     * Returns an empty string when the folder cannot be had (cannot be created,
     * is not a folder or a symbolic link to one, is owned by another user, is
     * open to its group or the world, lies in a folder others may write to) or
     * when @p key or @p fileName is null, empty, or holds a path separator or "..".
     */
    static std::wstring getTempFileFullPathNameW(const wchar_t *key, const wchar_t *fileName);
};

} // namespace KivFile

#endif // KIVPATHHELPER_H
