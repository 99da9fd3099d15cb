#!/bin/sh
# Runs a test program on the X display of xvfb-run once openbox answers there (at most 10 s): a test
# started before the window manager sometimes never got its first window activated.
openbox >/dev/null 2>&1 &
for attempt in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
exec "$@"
