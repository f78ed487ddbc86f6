#!/usr/bin/env bash
# Copies the pictures the journey test takes into the guide's folder, so that docs/guide.md shows
# what the program shows. Run it after scripts/test.sh (or after the journey test alone); the
# test run itself never writes into the repository.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
from="${1:-$root/build/test/pictures}"
to="$root/docs/guide"

shopt -s nullglob
# The guide's pictures only: journey-NN-name.png, not the test's screen pictures beside them.
pictures=("$from"/journey-[0-9][0-9]-*.png)
if ((${#pictures[@]} == 0)); then
  echo "update-guide-pictures: no journey pictures in $from; run the journey test first" >&2
  echo "  (bash scripts/test.sh, or: ctest --test-dir build/test -R journey_test)" >&2
  exit 1
fi
mkdir -p "$to"
rm -f "$to"/journey-*.png
cp "${pictures[@]}" "$to/"
echo "update-guide-pictures: ${#pictures[@]} pictures copied to docs/guide/"
# Every picture the guide names must be there, and every picture there must be named.
missing=0
while read -r name; do
  if [[ ! -f "$to/$name" ]]; then
    echo "update-guide-pictures: docs/guide.md shows $name, which the test did not take" >&2
    missing=1
  fi
done < <(grep -o 'guide/journey-[^)]*\.png' "$root/docs/guide.md" | sed 's|^guide/||' | sort -u)
for p in "$to"/journey-*.png; do
  if ! grep -q "guide/$(basename "$p")" "$root/docs/guide.md"; then
    echo "update-guide-pictures: $(basename "$p") is not shown in docs/guide.md" >&2
  fi
done
exit "$missing"
