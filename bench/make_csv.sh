#!/usr/bin/env bash
# Writes the benchmarks' CSV input into DIR: data.csv, 65535 rows of 10
# columns (5 texts, 5 numbers), and fields.fld, its field file for xlstmo.
set -euo pipefail
dir=$1
awk 'BEGIN {
  for (r = 1; r <= 65535; r++)
    printf "item%d,\"text, %d\",name %d,code-%05d,note %d,%d,%.2f,%d,%.3f,%d\n",
           r, r % 997, r % 113, r % 50000, r % 31, r, r * 0.25, r % 1000, r / 7, r * 3
}' >"$dir/data.csv"
{
  echo "Bench"
  for i in 1 2 3 4 5; do echo "Text$i,ANK"; done
  for i in 1 2 3 4 5; do echo "Number$i,NUMJ"; done
} >"$dir/fields.fld"
