// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivFuzzEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "KivFileAccessRecorder.h"

#include <cstdlib>
#include <unistd.h>

namespace {

QString root;

void removeRoot()
{
    if (!root.isEmpty())
        QDir(root).removeRecursively();
}

// The decoders' warnings about broken pictures would drown the fuzzer's
// own output; fatal messages still end the run.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", message.toLocal8Bit().constData());
        std::abort();
    }
}

} // namespace

namespace KivFuzzEnvironment {

void initialize(const char *programName)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Under TMPDIR, which the runner points into the build tree and clears:
    // libFuzzer ends some runs without the exit handlers.
    const char *tmp = std::getenv("TMPDIR");
    QByteArray folder = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/kivfuzz-XXXXXX";
    if (!mkdtemp(folder.data()))
        std::abort();
    root = QString::fromLocal8Bit(folder);
    std::atexit(removeRoot);
    // The path service keeps pasted pictures under this root.
    setenv("KIV_TEMP_DIR", folder.constData(), 1);
    setenv("XDG_RUNTIME_DIR", folder.constData(), 1);
    qInstallMessageHandler(quietMessages);

    // Lives for the whole run: whatever a target does, a name of another
    // host never reaches the file system unnoticed.
    static KivFileAccessRecorder trap(KivFileAccessRecorder::AbortOnNetwork);

    static int argc = 1;
    static char name[256];
    std::snprintf(name, sizeof name, "%s", programName ? programName : "kivfuzz");
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QString temporaryRoot()
{
    return root;
}

void removePastedFiles()
{
    QDir folder(root + QLatin1String("/ChatEdit"));
    for (const QString &file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(file);
}

} // namespace KivFuzzEnvironment
