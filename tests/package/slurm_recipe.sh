#!/usr/bin/env bash
# Runs the README's Slurm job-array recipe as it stands there, on a Slurm of
# one node started here: the job script over 400 aux files in four tasks,
# the list and the submission, then the combining step, whose table must be
# the one a single run over the same list gives, byte for byte (NUM counted
# on from part to part).
#
#   tests/package/slurm_recipe.sh TABRIX README.md
#
# Needs root, to start munged, slurmctld and slurmd (Debian's munge and
# slurm-wlm). Exits 77, with the reason, where they are missing or do not
# start; 1 when a step of the recipe fails or its table differs.
set -euo pipefail
tabrix=$(realpath "${1:?usage: slurm_recipe.sh TABRIX README.md}")
readme=$(realpath "${2:?usage: slurm_recipe.sh TABRIX README.md}")
fixtures=$(cd "$(dirname "$0")/../data/fixtures" && pwd)

skip() {
  echo "slurm_recipe.sh: skipped: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "starting munged, slurmctld and slurmd needs root"
for tool in munged slurmctld slurmd sbatch sinfo; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (sudo apt-get install slurm-wlm munge)"
done

work=$(mktemp -d)
stop() {
  for pid_file in "$work"/slurmd.pid "$work"/slurmctld.pid "$work"/munge/pid; do
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
  done
  sleep 1
  rm -rf "$work"
}
trap stop EXIT

# The n-th code block (lines indented by four blanks) after the README's
# line that opens the recipe, without its indent.
recipe_block() {
  awk -v n="$1" '
    /On a cluster, a job array gives each task/ { on = 1; next }
    !on { next }
    /^    / { if (!inside) { block++; inside = 1 } if (block == n) print substr($0, 5); next }
    { inside = 0; if (block > n) exit }' "$readme"
}
job_script=$(recipe_block 1)
submission=$(recipe_block 2)
combining=$(recipe_block 3)
for part in job_script submission combining; do
  [ -n "${!part}" ] || { echo "slurm_recipe.sh: the README holds no $part of the recipe" >&2; exit 1; }
done

# One node of every core, its daemons speaking on ports of their own.
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/log" "$work/bin"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 600 "$work/munge/munge.key"
munged --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed" ||
  skip "munged does not start"
host=$(hostname -s)
port=$((20000 + ($$ % 10000) * 2))
cat >"$work/slurm.conf" <<CONF
ClusterName=tabrix
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -f "$SLURM_CONF" || skip "slurmctld does not start"
slurmd -f "$SLURM_CONF" || skip "slurmd does not start"
for _ in $(seq 60); do
  [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
  sleep 0.5
done
[ "$(sinfo -h -o %t 2>/dev/null)" = idle ] || skip "the Slurm node did not come up: $(tail -n 3 "$work/log/slurmd.log")"

# 400 aux files in two folders, from every fixture in turn (some hold
# several molecules), and columns with NUM not the first.
cd "$work"
ln -s "$tabrix" bin/Tabrix
export PATH="$work/bin:$PATH"
mkdir -p runs/a runs/b
fixture_files=("$fixtures"/*.aux)
for i in $(seq 0 399); do
  cp "${fixture_files[$((i % ${#fixture_files[@]}))]}" "runs/$([ $((i % 3)) = 0 ] && echo a || echo b)/run-$i.aux"
done
printf ' START\r\n FILE\r\n NUM\r\n NAME\r\n HEAT OF FORMATION (Kcal/mol)\r\n STOP\r\n' >Tabrix.ini

# The recipe, the job script's array cut to four tasks of a hundred files.
printf '%s\n' "$job_script" | sed 's/^#SBATCH --array=0-49$/#SBATCH --array=0-3/' >tabrix-array.sh
grep -q '^#SBATCH --array=0-3$' tabrix-array.sh ||
  { echo "slurm_recipe.sh: the job script has no '#SBATCH --array=0-49' line" >&2; exit 1; }
sh -e -c "$submission"
parts=(part-*.mgx)
[ ${#parts[@]} = 4 ] || { echo "slurm_recipe.sh: ${#parts[@]} parts, not 4: ${parts[*]}" >&2; exit 1; }
sh -e -c "$combining"

Tabrix -q -o one.mgx --files-from aux-files.txt
if ! cmp -s all.mgx one.mgx; then
  echo "slurm_recipe.sh: the combined table differs from one run's:" >&2
  diff <(tr -d '\r' <one.mgx) <(tr -d '\r' <all.mgx) | head -n 10 >&2
  exit 1
fi
echo "slurm_recipe.sh: four tasks over 400 files, combined: the table of one run ($(($(wc -l <all.mgx) - 2)) rows)"
