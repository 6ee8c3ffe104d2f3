#!/bin/sh
# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# Draws the README's pictures of the demo anew: pictures.sh <chatdemo> <folder>.
# Offscreen, so that neither the desktop's style nor its fonts reach them.
set -eu
demo=$1
out=$2
export QT_QPA_PLATFORM=offscreen
"$demo" --screenshot "$out/chatdemo.png"
"$demo" --dark --screenshot "$out/chatdemo-dark.png"
QT_SCALE_FACTOR=2 "$demo" --size 720x600 --screenshot "$out/chatdemo-2x.png"
echo "pictures.sh: wrote $out/chatdemo.png, $out/chatdemo-dark.png and $out/chatdemo-2x.png"
