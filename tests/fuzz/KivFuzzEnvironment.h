// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVFUZZENVIRONMENT_H
#define KIVFUZZENVIRONMENT_H

#include <QString>

#include <cstdio>
#include <cstdlib>

/** Ends the run with a message when an invariant of a fuzz target does not hold. */
#define KIV_FUZZ_CHECK(condition, message)                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken: %s (%s)\n", message, #condition);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

/**
 * What every fuzz target sets up once, from LLVMFuzzerInitialize: a widget
 * application on the offscreen platform, a private folder for the pictures
 * that pastes write, and the trap that turns any file access to another host
 * into a crash.
 */
namespace KivFuzzEnvironment {

/** Makes the application; the fuzzer's own arguments are not handed to Qt. */
void initialize(const char *programName);

/** The folder that stands for the client's temporary root in this run. */
QString temporaryRoot();

/** Removes the pictures that pastes have written so far. */
void removePastedFiles();

} // namespace KivFuzzEnvironment

#endif // KIVFUZZENVIRONMENT_H
