#!/bin/bash
# Writes the identity books and the example books and compares a hash of each
# with the table kept beside this script: the writer's bytes must not change
# unless a change means them to (then the table changes in the same commit).
# Usage: check_identity.sh IDENTITY_BOOKS EXAMPLES_DIR FIXTURE_DIR [--update]
set -euo pipefail
books=$1 examples=$2 fixtures=$3 update=${4:-}
table="$(dirname "$0")/expected_hashes.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$books" "$work" "$fixtures/foreign/numbers.xls" "$fixtures/foreign/merge-order.xls" "$fixtures/foreign/cp1252-biff5.xls"
for program in formatted_sheet number_formats xls_report; do
  "$examples/$program" "$work" >/dev/null
done

(cd "$work" && sha256sum -- *.xls | awk '{print $2, $1}' | sort) >"$work/hashes"
if [ "$update" = "--update" ]; then
  cp "$work/hashes" "$table"
  exit 0
fi
if ! diff -u "$table" "$work/hashes"; then
  echo "check_identity: written books differ from $table" >&2
  exit 1
fi
