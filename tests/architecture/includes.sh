#!/usr/bin/env bash
# Every include in the layered folders names its layer's folder first ("form/element.h") and
# never climbs out of a folder ("../", "./"): a path of the include's own would find the file
# beside the including one and pass the layer's view unseen.
# Usage: includes.sh SOURCE_DIR LAYER...
set -euo pipefail
cd "$1"
shift
layers=("$@")
bad=$(grep -nE '^\s*#\s*include\s*[<"]' --include='*.h' --include='*.cpp' -r "${layers[@]}" |
  grep -vE '#\s*include\s*<[^.][^>]*>' |
  grep -vE "#\s*include\s*\"($(IFS='|'; echo "${layers[*]}"))/[A-Za-z0-9_]+\.h\"" || true)
if [ -n "$bad" ]; then
  echo "FAIL: includes that do not name their layer's folder, or climb out of one:"
  echo "$bad"
  exit 1
fi
echo "includes: every include in ${layers[*]} names its layer's folder"
