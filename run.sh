#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything (installing what is missing) and starts COILCALC.
# ./run.sh hoopeff starts the single-turn calculator instead.
set -eu
root=$(cd "$(dirname "$0")" && pwd)
program=${1:-coilcalc}
case "$program" in
  coilcalc|hoopeff) ;;
  *) echo "usage: ./run.sh [coilcalc|hoopeff]" >&2; exit 2 ;;
esac
"$root/scripts/setup.sh"
echo "Built. Start either program again at any time with build/coilcalc or build/hoopeff."
exec "$root/build/$program"
