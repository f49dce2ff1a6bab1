#!/usr/bin/env bash
# paint and plot of the browser build in Debian's Chromium, driven like a
# person through playwright-core (tests/web/*.test.mjs). The site is the
# browser build's folder (build-web/ beside the sources, made by make web or
# make test); without it, playwright-core or Chromium the test is skipped.
# Usage: web_e2e_test.sh <native-build-dir> <source-dir>
set -u
build=$(cd "${1:?usage: web_e2e_test.sh <build-dir> <source-dir>}" && pwd)
source=$(cd "${2:?usage: web_e2e_test.sh <build-dir> <source-dir>}" && pwd)
export FARBIX_NATIVE_BUILD=$build
export FARBIX_WEB_BUILD=${FARBIX_WEB_BUILD:-$source/build-web}
cd "$source"
if ! command -v node >/dev/null; then
    echo "skipped: no Node.js"
    exit 77
fi
why=$(node --input-type=module -e 'import { missing } from "./tests/web/farbix.mjs"; console.log(missing() || "")')
if [ -n "$why" ]; then
    echo "skipped: $why"
    exit 77
fi
exec node --test tests/web/
