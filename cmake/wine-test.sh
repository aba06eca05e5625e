#!/usr/bin/env bash
# Runs a Windows test program under Wine. Wine itself now and then dies on a
# process exit when many start at once; the process is then killed by a
# signal (status above 128), which is retried up to twice. Any other status,
# an ordinary test failure or a crash inside the program (which Wine reports
# as the program's own exit code), is returned at once.
set -u
attempts=3
for ((attempt = 1; ; attempt++)); do
  wine "$@"
  status=$?
  if ((status <= 128 || attempt == attempts)); then
    exit "$status"
  fi
  echo "wine-test: Wine died with status $status (signal $((status - 128))); trying again ($((attempt + 1)) of $attempts)" >&2
done
