#!/usr/bin/env bash
# End-to-end run of the built program: starts it under Xvfb on a list of real files and
# drives it with real keys (xdotool) where focus, keys and modal message boxes meet.
# Usage: e2e.sh PATH/TO/kairon   Exit code 77 (skipped) when there is no X server to start.
# With KAIRON_E2E_SHOTS=FOLDER, screenshots of the window and its boxes are left there.
set -uo pipefail
program=${1:?usage: e2e.sh PATH/TO/kairon}
here=$(cd "$(dirname "$0")" && pwd)

for tool in xvfb-run Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (bash scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kairon-e2e-XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  bash "$here/scenarios.sh" "$program" "$work" 2>"$work/xvfb.log"
status=$?
if [ ! -e "$work/display-up" ]; then
  echo "SKIP: Xvfb could not start:"
  cat "$work/xvfb.log"
  exit 77
fi
exit "$status"
