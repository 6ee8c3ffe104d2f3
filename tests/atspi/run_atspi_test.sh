#!/bin/bash
# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT
# run_atspi_test.sh FIXTURE CHECK_SCRIPT BUS_LAUNCHER
# Inside xvfb-run and dbus-run-session: the accessibility bus as a desktop
# session starts it, the fixture window, and the check through pyatspi, a real
# AT-SPI client.
set -u
fixture=$1 check=$2 launcher=$3
# The launcher starts the accessibility bus and its registry at once and
# announces it as org.a11y.Bus on the session bus, where Qt 5 and Qt 6 look.
"$launcher" --launch-immediately --a11y=1 &
launcher_pid=$!
address=
for _ in $(seq 300); do
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
    [ -n "$address" ] && break
    sleep 0.1
done
if [ -z "$address" ]; then
    echo "FAIL  the accessibility bus did not start"
    kill $launcher_pid 2>/dev/null
    exit 1
fi
# Qt 6 turns its bridge on when the bus says a reader listens; with no desktop
# to say so, it is told directly.
QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$fixture" &
app=$!
/usr/bin/python3 "$check"
status=$?
kill $app 2>/dev/null
wait $app 2>/dev/null
kill $launcher_pid 2>/dev/null
wait $launcher_pid 2>/dev/null
exit $status
