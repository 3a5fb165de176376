#!/usr/bin/env bash
# Renders parts of the snapshot tour over a fresh fixture home, as
# scripts/snapshots does, and fails when the tour crashes, exits with an error,
# draws nothing or writes anything to its error output (a sanitizer's report,
# a leak, a Qt warning). The pictures go to a temporary folder that is removed.
# With "empty" after the parts, the tour draws over a home with nothing in it
# (beside the fixture's system): it must end cleanly, drawing what it can,
# and says on its error output what it could not draw.
# Usage: render-tour.sh TOUR FIXTURE_MAKER PARTS (comma-separated, BM_TOUR_ONLY) [empty]
set -uo pipefail
tour=$1
maker=$2
parts=$3
empty=${4:-}

work=$(mktemp -d)
# Qt wants a private runtime folder; without one it says so on the error output.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
home=
cleanup() {
  # Go's module cache in the fixture is read-only: give the write bits back first.
  [[ -n "$home" ]] && chmod -R u+w "$(dirname "$home")" 2>/dev/null && rm -rf "$(dirname "$home")"
  rm -rf "$work"
}
trap cleanup EXIT

home=$(QT_QPA_PLATFORM=offscreen "$maker" 2>"$work/maker-errors" | tail -n 1)
case "$home" in
  /tmp/*/home) ;;
  *)
    echo "the fixture home was not made:"
    cat "$work/maker-errors"
    home=
    exit 1
    ;;
esac

fixture=$(dirname "$home")
drawn=$home
if [[ "$empty" == empty ]]; then
  drawn="$fixture/empty"
  mkdir "$drawn"
fi
started=$SECONDS
BM_HOME="$drawn" BM_SYSTEM_ROOT="$fixture/system" PATH="$fixture/bin:$PATH" BM_TOUR_ONLY="$parts" BM_TOUR_NO_LARGE_FILES=1 \
  QT_QPA_PLATFORM=offscreen "$tour" "$work/pictures" >"$work/written" 2>"$work/errors"
status=$?
pictures=$(grep -c '\.png$' "$work/written")
echo "$parts: $pictures pictures in $((SECONDS - started)) s, exit status $status"

# The offscreen platform's notes on what it cannot do (size hints, raising a
# window) say nothing of ours; nor does the one picture that needs a 20 GB
# file, which shards running side by side on one disk never make.
grep -v -e 'does not support propagateSizeHints' -e 'This plugin does not support raise()' \
  -e '^The shell tour left out today/confirm: this run makes no large files' "$work/errors" >"$work/unexpected"
if [[ "$empty" == empty ]]; then
  # What it could not draw is no fault; a sanitizer's report ends the run
  # with a failing status, which counts above.
  if [[ "$status" -ne 0 ]]; then
    echo "the tour over an empty home failed; its error output:"
    cat "$work/errors"
  fi
elif [[ -s "$work/unexpected" ]]; then
  echo "the tour wrote to its error output:"
  cat "$work/unexpected"
  status=1
fi
if [[ "$pictures" -eq 0 ]]; then
  echo "the tour drew no picture"
  status=1
fi
exit "$status"
