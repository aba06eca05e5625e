#!/usr/bin/env bash
# cmake/wine-test.sh retries a test only when Wine itself died on a signal:
# run it against a stand-in `wine` that fails in a given way and count how
# many times it was started.
set -euo pipefail
wrapper=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/wine" <<'STANDIN'
#!/usr/bin/env bash
# Each start appends a line; the statuses to give come from STATUSES, one a start.
echo start >>"$COUNT_FILE"
starts=$(wc -l <"$COUNT_FILE")
read -r -a statuses <<<"$STATUSES"
status=${statuses[starts - 1]:-0}
if ((status > 128)); then kill -s $((status - 128)) $$; fi
exit "$status"
STANDIN
chmod +x "$scratch/wine"

failed=0
check() { # STATUSES EXPECTED_STATUS EXPECTED_STARTS
  : >"$scratch/count"
  set +e
  PATH="$scratch:$PATH" COUNT_FILE="$scratch/count" STATUSES="$1" "$wrapper" test.exe 2>/dev/null
  status=$?
  set -e
  starts=$(wc -l <"$scratch/count")
  if ((status != $2 || starts != $3)); then
    echo "statuses '$1': exit $status after $starts starts; expected exit $2 after $3" >&2
    failed=1
  fi
}

check "0" 0 1            # a pass runs once
check "1" 1 1            # an ordinary failure fails at once
check "5" 5 1            # a crash inside the program (Windows exception code) is not retried
check "139 0" 0 2        # Wine died on SIGSEGV, then the test passed
check "134 1" 1 2        # Wine died on SIGABRT, then an ordinary failure: reported
check "139 139 139" 139 3 # three deaths: given up, with Wine's status
exit $failed
