#!/usr/bin/env bash
# calstool's shards as the tasks of a Slurm job array, on a one-node
# cluster that this test starts and stops itself: munged, slurmctld and
# slurmd run as root from a temporary folder (their configuration, state,
# spool and logs), bound to 127.0.0.1, and are stopped by their pids
# however the test ends.
# - sbatch --wait --array=0-3 runs check --shard=auto --json over a folder
#   of sheets; merge gives the verdicts of one check, every file once.
# - A second array converts the folder to PDF with --shard=auto
#   --keep-existing; one task is cancelled mid-run (scancel), requeued
#   (scontrol requeue), and takes up the work where it stopped: every PDF
#   is there, whole, and no temporary file is left.
# Exit status 77 (a skip) without root or without Slurm and munge.
#   slurm_shard_test.sh CALSTOOL DRAWING_GENERATOR
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: starting munged, slurmctld and slurmd needs root"
  exit 77
fi
for program in /usr/sbin/munged /usr/sbin/slurmctld /usr/sbin/slurmd /usr/bin/sbatch; do
  if [ ! -x "$program" ]; then
    echo "skipped: no $program (Debian's slurm-wlm and munge)"
    exit 77
  fi
done

dir="$(mktemp -d)"
chmod 700 "$dir"
pids=()
# Jobs first (so that no step outlives its daemon), then the daemons by
# their pids, each wait bounded; then every file.
stop_cluster() {
  if [ ${#pids[@]} -gt 0 ] && [ -f "$dir/slurm.conf" ]; then
    timeout 10 /usr/bin/scancel --full --quiet --user=root >/dev/null 2>&1 || true
    for _ in $(seq 50); do
      [ -z "$(timeout 5 /usr/bin/squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap stop_cluster EXIT
trap 'exit 1' INT TERM
cd "$dir"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# waits up to $1 seconds for the command after it to succeed, trying it
# five times a second
wait_for() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
show_logs() { tail -n 20 "$dir"/log/*.log 2>/dev/null || true; }

# Three free ports on 127.0.0.1, for slurmctld, slurmd and srun.
read -r ctld_port slurmd_port <<<"$(python3 -c '
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])')"
host="$(hostname -s)"
cpus=4
mkdir -p munge log state spool out
dd if=/dev/urandom of=munge/munge.key bs=1024 count=1 status=none
chmod 400 munge/munge.key
/usr/sbin/munged --foreground --force --key-file="$dir/munge/munge.key" \
  --socket="$dir/munge/socket" --pid-file="$dir/munge/pid" --log-file="$dir/log/munged.log" \
  --seed-file="$dir/munge/seed" >log/munged.out 2>&1 &
pids+=($!)
wait_for 10 test -S "$dir/munge/socket" || { echo "FAIL: munged did not start"; show_logs; exit 1; }

cat >slurm.conf <<CONF
ClusterName=calstooltest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
JobRequeue=1
MaxArraySize=1001
SlurmdTimeout=30
PlugStackConfig=$dir/plugstack.conf
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=shards Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
: >plugstack.conf
export SLURM_CONF="$dir/slurm.conf"
/usr/sbin/slurmctld -D -i -f "$SLURM_CONF" >log/slurmctld.out 2>&1 &
pids+=($!)
/usr/sbin/slurmd -D -f "$SLURM_CONF" -N "$host" >log/slurmd.out 2>&1 &
pids+=($!)
node_idle() { timeout 5 /usr/bin/sinfo -h -N -o %t 2>/dev/null | grep -qx idle; }
if ! wait_for 30 node_idle; then
  echo "FAIL: the node did not come up"
  show_logs
  tail -n 5 log/*.out
  exit 1
fi
echo "ok: a one-node cluster of $cpus processors is up"

# The sheets: some in folders, one damaged, and 320 links to one dense A1
# sheet, so that each task's conversion lasts long enough (about 2 s) to
# be cancelled in its midst.
mkdir -p sheets/a sheets/b sheets/c
for i in $(seq 1 16); do
  "$generator" 1600 1200 p.pbm "$i" 6 && "$calstool" convert p.pbm "sheets/$([ $((i % 2)) -eq 0 ] && echo a || echo b)/sheet-$i.cal"
done
"$generator" 9933 7016 p.pbm 1 8 && "$calstool" convert p.pbm a1.cal
rm p.pbm
for i in $(seq -w 1 320); do ln a1.cal sheets/c/a1-$i.cal; done
head -c 3000 sheets/a/sheet-2.cal >sheets/cut.cal

# The check, as an array of four.
cat >check.sh <<JOB
#!/bin/sh
"$calstool" check --shard=auto --json -q -j 1 "$dir/sheets" >"$dir/out/check-\$SLURM_ARRAY_TASK_ID.json"
[ \$? -le 1 ]
JOB
start="$(date +%s)"
if ! timeout 120 /usr/bin/sbatch --wait --quiet --array=0-3 --cpus-per-task=1 \
  --output="$dir/out/check-%a.log" check.sh; then
  fail "the check array did not end well: $(cat out/check-*.log 2>/dev/null | head -5)"
  show_logs
fi
echo "ok: check array of 4 in $(( $(date +%s) - start )) s"
status=0
"$calstool" merge --json out/check-{0,1,2,3}.json >merged.json || status=$?
[ "$status" -eq 1 ] || fail "merge exited $status, not 1 (a damaged file): $(tail -1 merged.json)"
"$calstool" check --json -q "$dir/sheets" >whole.json || true
python3 - whole.json merged.json <<'PY' || failed=1
import json, sys
def files(name):
    return [l for l in map(json.loads, open(name)) if "summary" not in l]
whole, merged = files(sys.argv[1]), files(sys.argv[2])
names = [f["file"] for f in merged]
if len(names) != len(set(names)) or {f["file"]: f["verdict"] for f in whole} != {f["file"]: f["verdict"] for f in merged}:
    print("FAIL: the array's merged verdicts are not one check's"); sys.exit(1)
print("ok: the array's", len(merged), "verdicts are one check's")
PY

# The conversion: task 1 is cancelled once it has written some of its
# PDFs, then requeued.
cat >convert.sh <<JOB
#!/bin/sh
exec "$calstool" convert --to=pdf --out-dir="$dir/pdf" --shard=auto --keep-existing -q -j 1 "$dir/sheets"
JOB
start="$(date +%s)"
job="$(/usr/bin/sbatch --parsable --array=0-3 --cpus-per-task=1 --requeue --open-mode=append \
  --output="$dir/out/convert-%a.log" convert.sh)"
job="${job%%;*}"
shard_one=()
while IFS= read -r name; do shard_one+=("$name"); done < <(python3 -c '
import json, sys
for line in open(sys.argv[1]):
    o = json.loads(line)
    if "file" in o and o["verdict"] != "damaged":
        print(o["file"][len(sys.argv[2]) + 1:-4] + ".pdf")' out/check-1.json "$dir/sheets")
written_of_one() {
  local n=0 name
  for name in "${shard_one[@]}"; do [ -f "pdf/$name" ] && n=$((n + 1)); done
  echo "$n"
}
for _ in $(seq 1200); do
  [ "$(written_of_one)" -ge 1 ] && break
  sleep 0.05
done
if [ "$(written_of_one)" -eq 0 ]; then
  fail "task 1 wrote nothing in 60 s"
  show_logs
  exit 1
fi
timeout 10 /usr/bin/scancel "${job}_1"
task_gone() { [ -z "$(timeout 5 /usr/bin/squeue -h -j "${job}_1" -t R,CG -o %i 2>/dev/null)" ]; }
wait_for 30 task_gone || fail "task 1 did not stop"
cancelled_at="$(written_of_one)"
[ "$cancelled_at" -lt ${#shard_one[@]} ] ||
  fail "task 1 had written all its ${#shard_one[@]} PDFs before it was cancelled: no resume to see"
timeout 10 /usr/bin/scontrol requeue "${job}_1" || fail "scontrol requeue ${job}_1 failed"
# A requeued task waits two minutes to be eligible again: now.
timeout 10 /usr/bin/scontrol update JobId="${job}_1" StartTime=now || fail "task 1's start not brought forward"
array_done() { [ -z "$(timeout 5 /usr/bin/squeue -h -j "$job" -o %i 2>/dev/null)" ]; }
wait_for 120 array_done || fail "the convert array did not end in 120 s"
echo "ok: convert array of 4 with task 1 cancelled after $cancelled_at of ${#shard_one[@]} PDFs and requeued, in $(( $(date +%s) - start )) s"

# Every sheet but the damaged one has its PDF, which qpdf finds whole;
# the requeued task skipped what it had written; no temporary is left.
expected="$(cd sheets && find . -name '*.cal' ! -name cut.cal | sed 's/\.cal$/.pdf/' | sort)"
found="$(cd pdf && find . -type f | sort)"
[ "$expected" = "$found" ] || fail "the PDFs are not one for each sheet: $(diff <(echo "$expected") <(echo "$found") | head -5)"
for pdf in pdf/*/*.pdf; do
  /usr/bin/qpdf --check "$pdf" >/dev/null 2>&1 || fail "$pdf is not a whole PDF"
done
grep -q "[1-9][0-9]* skipped (there already)" out/convert-1.log ||
  fail "the requeued task 1 did not take up its work: $(cat out/convert-1.log)"

[ "$failed" -eq 0 ] && echo "ok: Slurm job arrays"
exit "$failed"
