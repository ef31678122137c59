#!/usr/bin/env bash
# Builds every layer check in one go, going on past the builds that fail, and reads the result:
# each allowed include compiled, and each forbidden one refused because the header was not there
# to be found (not for some other error).
# Usage: layer_checks.sh BUILD_DIR CHECKS   (CHECKS: lines "target|header|ALLOWED or FORBIDDEN")
set -uo pipefail
build=$1 list=$2
targets=()
while IFS='|' read -r name _ _; do [ -n "$name" ] && targets+=("$name"); done <"$list"
out=$(cmake --build "$build" --target "${targets[@]}" -- -k 0 2>&1)

wrong=0
while IFS='|' read -r name header verdict; do
  [ -n "$name" ] || continue
  refused=$(grep -F "/$name.cpp:1:10: fatal error: $header: No such file or directory" <<<"$out")
  failed=$(grep -E "^FAILED: .*/$name\.dir/" <<<"$out")
  if [ "$verdict" = ALLOWED ] && [ -n "$failed" ]; then
    echo "FAIL: $header should be reachable from $name's layer, but:"
    grep -F "/$name.cpp" <<<"$out"
    wrong=1
  elif [ "$verdict" = FORBIDDEN ] && [ -z "$refused" ]; then
    echo "FAIL: $header should be out of $name's reach, but:"
    if [ -n "$failed" ]; then grep -F "/$name.cpp" <<<"$out"; else echo "  it compiled"; fi
    wrong=1
  fi
done <"$list"
[ $wrong -eq 0 ] || exit 1
echo "layer checks: $(grep -c ALLOWED "$list") allowed includes build, $(grep -c FORBIDDEN "$list") forbidden ones are refused"
