#!/bin/bash
# run_atspi_test.sh FIXTURE CHECK_SCRIPT REGISTRYD SETPROP
# Inside xvfb-run and dbus-run-session: a private accessibility bus and registry,
# the fixture window, and the check through pyatspi, a real AT-SPI client.
set -u
fixture=$1 check=$2 registryd=$3 setprop=$4
address=$(mktemp)
dbus-daemon --config-file=/usr/share/defaults/at-spi2/accessibility.conf --nofork --print-address=3 3>"$address" &
bus=$!
for _ in $(seq 50); do [ -s "$address" ] && break; sleep 0.1; done
export AT_SPI_BUS_ADDRESS="$(head -1 "$address")"
rm -f "$address"
# Qt 5 finds the bus through the root window's property; Qt 6 through the variable.
/usr/bin/python3 "$setprop" AT_SPI_BUS "$AT_SPI_BUS_ADDRESS"
"$registryd" --use-gnome-session=false &
registry=$!
QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 "$fixture" &
app=$!
/usr/bin/python3 "$check"
status=$?
kill $app $registry $bus 2>/dev/null
wait $app 2>/dev/null
exit $status
