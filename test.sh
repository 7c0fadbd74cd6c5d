#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything (installing what is missing) and runs every test.
set -eu
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
cd "$root/build"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 300
