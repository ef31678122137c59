# Sourced by the checks that run as root (check-package.sh, check-appliance.sh): from the
# repository's root, under umask 022, with fail() to stop at the first check that fails, naming
# the script, and require_root WHY.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
started=$SECONDS
check_name=$(basename "$0" .sh)

fail() {
  echo "$check_name: $*" >&2
  exit 1
}

require_root() {
  [ "$(id -u)" -eq 0 ] || fail "run as root ($*)"
}
