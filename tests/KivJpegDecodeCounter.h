// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVJPEGDECODECOUNTER_H
#define KIVJPEGDECODECOUNTER_H

// Counts the JPEG decodes of the process: Qt's JPEG plugin calls libjpeg's
// jpeg_start_decompress() once per decoded picture (reading only the header, for
// its size, does not). The executable's own definition comes first in the
// dynamic linker's lookup and hands on to libjpeg's. Include this header in one
// source file of an executable that exports its symbols (ENABLE_EXPORTS).

#include <dlfcn.h>

namespace KivJpeg {
inline int &decodeCount()
{
    static int count = 0;
    return count;
}
} // namespace KivJpeg

extern "C" int jpeg_start_decompress(void *cinfo)
{
    using Start = int (*)(void *);
    // The plugin loads libjpeg with local scope, where RTLD_NEXT does not look.
    static const Start next = [] {
        void *symbol = dlsym(RTLD_NEXT, "jpeg_start_decompress");
        if (!symbol) {
            if (void *library = dlopen("libjpeg.so.62", RTLD_LAZY | RTLD_NOLOAD))
                symbol = dlsym(library, "jpeg_start_decompress");
        }
        return reinterpret_cast<Start>(symbol);
    }();
    ++KivJpeg::decodeCount();
    return next(cinfo);
}

#endif // KIVJPEGDECODECOUNTER_H
