#!/usr/bin/env bash
# Shards of one run, each a separate calstool, over a folder of small
# sheets (some damaged, one with bytes after its data):
# - the split is the one an independent FNV-1a 64 in Python computes from
#   the paths below the folder, whatever the folder is called;
# - the shards' checks, run by GNU parallel as a user on one machine runs
#   them, merge into the verdicts of one check, every file once;
# - merge refuses, in one line and with exit status 1, a shard missing,
#   doubled, of another N or other paths, cut short or edited;
# - merge --report makes one page over every shard's cards;
# - many-file convert shards write into one folder what one run writes.
#   shard_test.sh CALSTOOL DRAWING_GENERATOR
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p sheets/box-a sheets/box-b/inner "sheets/with space"
for i in $(seq 1 24); do
  case $((i % 4)) in
  0) folder=sheets ;; 1) folder=sheets/box-a ;; 2) folder=sheets/box-b/inner ;; 3) folder="sheets/with space" ;;
  esac
  "$generator" 200 160 p.pbm "$i" 4 && "$calstool" convert p.pbm "$folder/sheet-$i.cal"
done
rm p.pbm
head -c 2500 sheets/sheet-4.cal >sheets/box-a/cut.cal
cp sheets/sheet-8.cal sheets/trailing.cal && printf 'tail bytes' >>sheets/trailing.cal

# The split by an independent hash: relative path -> shard of 4.
python3 - sheets 4 >expected-split.txt <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h
for folder, _, files in os.walk(root):
    for name in files:
        rel = os.path.relpath(os.path.join(folder, name), root)
        print((fnv1a64(rel.encode()) * count) >> 64, rel)
PY
sort -o expected-split.txt expected-split.txt
total="$(wc -l <expected-split.txt)"

# Each shard checked under another spelling of the folder: absolute, from
# a link; the split must not change.
ln -s "$dir/sheets" mounted-elsewhere
for k in 0 1 2 3; do
  status=0
  "$calstool" check --shard=$k/4 -q "$dir/mounted-elsewhere/" >text-$k.txt || status=$?
  [ "$status" -le 1 ] || fail "check --shard=$k/4 exited $status"
  taken="$(awk -v k=$k '$1 == k' expected-split.txt | wc -l)"
  grep -qx "shard $k of 4: $taken files of $total walked" text-$k.txt ||
    fail "shard $k's summary: $(grep '^shard' text-$k.txt || echo none)"
  sed -n "s|^$dir/mounted-elsewhere/\(.*\): [a-z]*\(: .*\)\?$|$k \1|p" text-$k.txt
done | sort >split.txt
diff expected-split.txt split.txt >/dev/null || fail "the split differs from FNV-1a 64's: $(diff expected-split.txt split.txt | head -5)"

# --shard=auto: an AWS Batch child takes the shard its index names; what
# is missing is a command-line error that names it.
AWS_BATCH_JOB_ARRAY_INDEX=2 AWS_BATCH_JOB_ARRAY_SIZE=4 "$calstool" check --shard=auto -q \
  "$dir/mounted-elsewhere/" >aws-2.txt || true
diff <(grep -v ' in [0-9.]* s$' text-2.txt) <(grep -v ' in [0-9.]* s$' aws-2.txt) >/dev/null ||
  fail "--shard=auto as AWS Batch child 2 of 4 did not take shard 2 of 4"
status=0
env SLURM_ARRAY_TASK_ID=3 SLURM_ARRAY_TASK_MIN=0 "$calstool" check --shard=auto sheets >/dev/null 2>err.txt || status=$?
[ "$status" -eq 2 ] && grep -q "SLURM_ARRAY_TASK_COUNT is not set" err.txt ||
  fail "--shard=auto without SLURM_ARRAY_TASK_COUNT: exit $status, $(cat err.txt)"

# GNU parallel runs the four shards; their merge is one check's verdicts.
status=0
"$calstool" check --json -q sheets >whole.json || status=$?
[ "$status" -eq 1 ] || fail "check of the whole folder exited $status, not 1 (a damaged file)"
# (each exits 1 at most: 1 says a file is damaged)
/usr/bin/parallel -j 4 "'$calstool' check --shard={}/4 --json -q --report=report sheets >shard-{}.json; [ \$? -le 1 ]" ::: 0 1 2 3 ||
  fail "a shard's check under GNU parallel failed"
status=0
"$calstool" merge --json shard-0.json shard-1.json shard-2.json shard-3.json >merged.json || status=$?
[ "$status" -eq 1 ] || fail "merge exited $status, not 1 (a damaged file)"
python3 - whole.json merged.json <<'PY' || failed=1
import json, sys
def files(name):
    lines = [json.loads(line) for line in open(name)]
    return [l for l in lines if "summary" not in l], lines[-1]["summary"]
whole, whole_summary = files(sys.argv[1])
merged, merged_summary = files(sys.argv[2])
names = [f["file"] for f in merged]
if len(names) != len(set(names)):
    print("FAIL: a file is merged twice"); sys.exit(1)
if {f["file"]: f for f in whole} != {f["file"]: f for f in merged}:
    print("FAIL: the merged verdicts differ from one check's"); sys.exit(1)
for key in ("files", "ok", "warnings", "damaged", "bytes"):
    if whole_summary[key] != merged_summary[key]:
        print("FAIL: merged summary's", key, merged_summary[key], "not", whole_summary[key]); sys.exit(1)
if whole_summary["warnings"] != 1 or whole_summary["damaged"] != 1:
    print("FAIL: the fixture's warning and damaged files were not found", whole_summary); sys.exit(1)
PY

# The merged CSV holds one check's rows, each once, under its header.
"$calstool" check --csv -q sheets >whole.csv 2>/dev/null || true
"$calstool" merge --csv shard-0.json shard-1.json shard-2.json shard-3.json >merged.csv 2>merge-csv.err || true
python3 - whole.csv merged.csv <<'PY' || failed=1
import csv, sys
whole = list(csv.reader(open(sys.argv[1], newline="")))
merged = list(csv.reader(open(sys.argv[2], newline="")))
if merged[:1] != whole[:1] or "HASH" not in whole[0]:
    print("FAIL: the merged CSV's header", merged[:1], "is not check's", whole[:1]); sys.exit(1)
if len(merged) < 3 or sorted(merged[1:]) != sorted(whole[1:]):
    print("FAIL: the merged CSV's rows differ from one check's"); sys.exit(1)
PY
grep -q "^4 shards of .* merged: checked $total files" merge-csv.err ||
  fail "merge --csv did not give its summary on standard error: $(cat merge-csv.err)"

# One page over every shard's cards: each file once, every thumbnail it
# names in a shard's folder, one for each file that could be shown.
"$calstool" merge --report=report shard-*.json >/dev/null || true
python3 - report/index.html "$total" <<'PY' || failed=1
import os, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
images = re.findall(r'src="(shard-[0-3]-of-4/thumbnails/[0-9]+\.png)"', page)
missing = [i for i in images if not os.path.isfile(os.path.join("report", i))]
total = int(sys.argv[2])
# every file shows: the one cut short its rows before the break
if len(set(images)) != total or missing:
    print("FAIL: the merged page shows", len(set(images)), "thumbnails of", total, "files; missing", missing[:3]); sys.exit(1)
if f"{total} files" not in page:
    print("FAIL: the merged page's summary does not count", total, "files"); sys.exit(1)
PY

# What merge refuses: one line naming the shard, exit status 1.
"$calstool" check --shard=0/3 --json -q sheets >other-count.json || true
"$calstool" check --shard=2/4 --json -q sheets/box-a >other-roots.json || true
head -n -2 shard-2.json >cut-short.json; tail -n 1 shard-2.json >>cut-short.json
head -n -1 shard-2.json >no-summary.json
sed '0,/"file": "/s//"file": "x/' shard-2.json >edited.json
"$calstool" check --json -q sheets/box-a >unsharded.json || true
while IFS='|' read -r files said; do
  status=0
  # shellcheck disable=SC2086
  "$calstool" merge $files >/dev/null 2>err.txt || status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <err.txt)" -ne 1 ] || ! grep -q -- "$said" err.txt; then
    fail "merge $files: exit $status, said: $(cat err.txt) (wanted '$said')"
  fi
done <<'CASES'
shard-0.json shard-1.json shard-3.json|merge: shard 2 of 4 is missing
shard-0.json shard-3.json|shards 1, 2 of 4 are missing
shard-0.json shard-1.json shard-1.json shard-2.json shard-3.json|shard-1.json: shard 1 of 4 is there twice
shard-0.json shard-1.json shard-2.json shard-3.json other-count.json|other-count.json: shard 0 of 3 is foreign
shard-0.json shard-1.json other-roots.json shard-3.json|other-roots.json: shard 2 of 4 is foreign: it walked sheets/box-a
shard-0.json shard-1.json cut-short.json shard-3.json|cut-short.json: shard 2 of 4 is not whole
shard-0.json shard-1.json no-summary.json shard-3.json|no-summary.json: 
shard-0.json shard-1.json edited.json shard-3.json|edited.json: shard 2 of 4 holds other files
shard-0.json unsharded.json|a check summary of no shard
CASES

# Four shards converting into one folder write what one run writes; a
# shard run again with --keep-existing writes nothing.
"$calstool" convert --to=pdf --out-dir=whole-pdf -q sheets >/dev/null 2>&1 || true
for k in 0 1 2 3; do
  "$calstool" convert --to=pdf --out-dir=shard-pdf --shard=$k/4 -q sheets >convert-$k.txt 2>/dev/null || true
done
diff <(cd whole-pdf && find . -type f | sort) <(cd shard-pdf && find . -type f | sort) >/dev/null ||
  fail "the shards' PDFs are not one run's: $(diff <(cd whole-pdf && find . | sort) <(cd shard-pdf && find . | sort) | head -3)"
again="$("$calstool" convert --to=pdf --out-dir=shard-pdf --shard=1/4 --keep-existing -q sheets 2>/dev/null || true)"
taken="$(awk '$1 == 1' expected-split.txt | grep -vc cut.cal || true)"
echo "$again" | grep -q ": 0 converted, $taken skipped" || fail "shard 1 again with --keep-existing: $again"

# With --one-per-folder a folder is a unit: its shard is taken by its path
# below the folder named ("" for that folder itself), so each document is
# written by one shard, the one an independent hash names.
"$calstool" convert --to=tif --one-per-folder --out-dir=whole-sets -q sheets >/dev/null 2>&1 || true
for k in 0 1 2 3; do
  "$calstool" convert --to=tif --one-per-folder --out-dir=sets-$k --shard=$k/4 -q sheets \
    >/dev/null 2>&1 || true
done
python3 - <<'PY' || failed=1
import os
def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h
def documents(folder):
    return {os.path.relpath(os.path.join(d, n), folder) for d, _, ns in os.walk(folder) for n in ns}
whole = documents("whole-sets")
if len(whole) < 3:
    print("FAIL: one --one-per-folder run wrote", sorted(whole)); raise SystemExit(1)
seen = {}
for k in range(4):
    for document in documents(f"sets-{k}") if os.path.isdir(f"sets-{k}") else ():
        place = "" if document == "sheets.tif" else document[:-len(".tif")]
        expected = (fnv1a64(place.encode()) * 4) >> 64
        if document in seen or expected != k:
            print("FAIL:", document, "written by shard", k, "and", seen.get(document), "; its hash names", expected)
            raise SystemExit(1)
        seen[document] = k
if set(seen) != whole:
    print("FAIL: the shards' documents", sorted(seen), "are not one run's", sorted(whole)); raise SystemExit(1)
PY

[ "$failed" -eq 0 ] && echo "ok: $total files in 4 shards"
exit "$failed"
