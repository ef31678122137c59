#!/usr/bin/env bash
# Fails, naming the files, when a C++ file the repository tracks is not in the project's
# .clang-format style. `clang-format -i FILE` puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
off=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror --style=file "$f" >/dev/null 2>&1 || off+=("$f")
done
if [ ${#off[@]} -gt 0 ]; then
  echo "check-format: not in the project's style (clang-format -i fixes them):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} C++ files in style"
