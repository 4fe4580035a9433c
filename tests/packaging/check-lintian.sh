#!/usr/bin/env bash
# check-lintian.sh <out-dir>
#
# The built .deb passes lintian with no error and no warning.
set -uo pipefail

debs=("$1"/orvantis_*.deb)
if [[ ! -f ${debs[0]} ]]; then
    echo "FAIL: no .deb in $1 (package_build makes it)" >&2
    exit 1
fi
# Informational tags are shown too, for whoever reads the log.
lintian --fail-on error,warning --display-info "${debs[0]}"
status=$?
((status == 0)) || echo "FAIL: lintian found errors or warnings in $(basename "${debs[0]}")" >&2
exit "$status"
