#!/usr/bin/env bash
# Builds small btrfs and XFS (reflink) file systems in loop images, fills a
# home with reflinked data, and compares what the app says (bench_CloneFigures)
# with what `df` sees around a real `rm` after sync. Also checks that ext4
# makes no FIEMAP call, and times the space scan beside walklimit on a tree of
# 20,000 small files (btrfs, XFS) and one of 10,000 reflinks of one extent
# (btrfs, XFS): the time until the tree is there, the time until the clone
# figures are final (the extent maps read after the walk), and the scan without
# reading extent maps at all.
#
#   sudo bench/clone-check.sh BENCH_DIR [figures|speed|all] [WORK_DIR]
#
# BENCH_DIR holds bench_CloneFigures, bench_SpaceTreeScan and bench_walklimit
# (build/bench/bench). Needs root, loop devices, mkfs.btrfs, mkfs.xfs, strace.
# Everything is made below WORK_DIR (default /tmp/bm-clone-check) and unmounted
# at the end.
set -euo pipefail
bench=$(realpath "$1")
what=${2:-all}
work=${3:-/tmp/bm-clone-check}
MiB=1048576
mkdir -p "$work"
seed="$work/seed.bin"
[ -f "$seed" ] || head -c $((200 * MiB)) /dev/urandom >"$seed"

mounted=()
cleanup() { for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done; }
trap cleanup EXIT

# fresh KIND NAME: a new 2 GiB file system mounted at $work/NAME
fresh() {
  local img="$work/$2.img" mnt="$work/$2"
  umount "$mnt" 2>/dev/null || true
  rm -f "$img"
  truncate -s 2G "$img"
  mkdir -p "$mnt"
  case $1 in
    btrfs) mkfs.btrfs -q "$img" ;;
    xfs) mkfs.xfs -q -m reflink=1 "$img" ;;
    ext4) mkfs.ext4 -q "$img" ;;
  esac
  mount -o loop "$img" "$mnt"
  mounted+=("$mnt")
}

settle() { # MNT: sync until df stops moving
  local last="" now
  for _ in $(seq 20); do
    sync
    [ "$(stat -f -c %T "$1")" = btrfs ] && btrfs filesystem sync "$1" >/dev/null 2>&1
    now=$(df -B1 --output=used "$1" | tail -1 | tr -d ' ')
    [ "$now" = "$last" ] && break
    last=$now
    sleep 0.5
  done
  echo "$now"
}

# The home of the issue: a 200 MiB file and its reflink copy, a partial
# reflink with 50 MiB overwritten, a folder of a 1 MiB file and 100 reflinks,
# three files sharing one 50 MiB extent, plain files and hard links.
fill() {
  local h=$1/home
  mkdir -p "$h"/pair "$h"/part "$h"/refs "$h"/trio "$h"/plain "$h"/links
  cp "$seed" "$h/pair/orig.bin"
  cp --reflink=always "$h/pair/orig.bin" "$h/pair/copy.bin"
  head -c $((200 * MiB)) /dev/urandom >"$h/part/orig.bin"
  cp --reflink=always "$h/part/orig.bin" "$h/part/copy.bin"
  dd if=/dev/urandom of="$h/part/copy.bin" bs=1M seek=100 count=50 conv=notrunc status=none
  head -c $MiB /dev/urandom >"$h/refs/file.bin"
  for i in $(seq -w 1 100); do cp --reflink=always "$h/refs/file.bin" "$h/refs/r$i.bin"; done
  for i in 1 2 3; do
    head -c $((50 * MiB)) "$seed" >"$h/trio/t$i.bin"
    head -c $((50 * MiB)) /dev/urandom >>"$h/trio/t$i.bin"
  done
  # t2 and t3 take t1's first 50 MiB as reflinks
  for i in 2 3; do
    xfs_io -c "reflink $h/trio/t1.bin 0 0 $((50 * MiB))" "$h/trio/t$i.bin" >/dev/null
  done
  head -c $((30 * MiB)) /dev/urandom >"$h/plain/a.bin"
  head -c $((10 * MiB)) /dev/urandom >"$h/plain/b.bin"
  head -c $((20 * MiB)) /dev/urandom >"$h/links/h.bin"
  ln "$h/links/h.bin" "$h/links/h2.bin"
  settle "$1" >/dev/null
}

# Cases: a name and the paths deleted, relative to the home.
cases=(
  "home:pair part refs trio plain links"
  "pair/orig:pair/orig.bin"
  "pair:pair"
  "part/copy:part/copy.bin"
  "part/orig:part/orig.bin"
  "part:part"
  "refs:refs"
  "refs/one:refs/r001.bin"
  "trio:trio"
  "trio/t1+t2:trio/t1.bin trio/t2.bin"
  "plain/a:plain/a.bin"
  "links/one:links/h.bin"
  "links:links"
)

figures() {
  printf "%-6s %-12s %10s %10s %10s  %s\n" fs case "ours MiB" "df MiB" "total MiB" note
  for kind in btrfs xfs; do
    for c in "${cases[@]}"; do
      local name=${c%%:*} paths=${c#*:}
      fresh "$kind" figures
      local m="$work/figures"
      fill "$m"
      local args=() p
      for p in $paths; do args+=("$m/home/$p"); done
      local out total footprint frees
      out=$("$bench/bench_CloneFigures" "$m/home" "${args[@]}")
      total=$(awk '/^total/ {print $2}' <<<"$out")
      footprint=$(awk '/^footprint/ {print $2}' <<<"$out")
      frees=$(awk '/^frees/ {print $2}' <<<"$out")
      local before after
      before=$(settle "$m")
      for p in "${args[@]}"; do rm -rf "$p"; done
      after=$(settle "$m")
      local truth=$((before - after)) note=""
      [ "$frees" -gt "$truth" ] && note="OVERSTATES"
      printf "%-6s %-12s %10.2f %10.2f %10.2f  %s\n" "$kind" "$name" "$(bc -l <<<"$frees/$MiB")" \
        "$(bc -l <<<"$truth/$MiB")" "$(bc -l <<<"$total/$MiB")" "$note"
      if [ "$name" = home ]; then
        printf "%-6s %-12s %10.2f %10.2f %10s  footprint (total less cloneSharedBytes)\n" "$kind" footprint \
          "$(bc -l <<<"$footprint/$MiB")" "$(bc -l <<<"$truth/$MiB")" ""
      fi
      umount "$m"
    done
  done
  fresh ext4 figures
  fill "$work/figures" 2>/dev/null || true # no reflinks on ext4: the copies are plain
  local calls
  calls=$(strace -f -e trace=ioctl "$bench/bench_CloneFigures" "$work/figures/home" "$work/figures/home/pair" 2>&1 \
    | grep -c FIEMAP || true)
  echo "ext4: FIEMAP calls during a scan and a freeable walk: $calls"
  umount "$work/figures"
}

speed() {
  if [ ! -d "$work/bsmall/home" ] || ! mountpoint -q "$work/bsmall"; then
    local kind name
    for name in bsmall xsmall; do
      kind=btrfs
      [ $name = xsmall ] && kind=xfs
      fresh $kind $name
      python3 - "$work/$name/home" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(200):
    p = f"{root}/d{d // 20}/e{d}"
    os.makedirs(p, exist_ok=True)
    for f in range(100):
        with open(f"{p}/f{f}", "wb") as fh:
            fh.write(os.urandom((4 + ((d * 100 + f) * 7) % 61) * 1024))
PY
    done
    for name in brefl xrefl; do
      kind=btrfs
      [ $name = xrefl ] && kind=xfs
      fresh $kind $name
      mkdir -p "$work/$name/home/src"
      head -c $MiB /dev/urandom >"$work/$name/home/src/one"
      for d in $(seq 0 99); do
        mkdir -p "$work/$name/home/r$d"
        for f in $(seq 0 99); do cp --reflink=always "$work/$name/home/src/one" "$work/$name/home/r$d/c$f"; done
      done
    done
    sync
  fi
  local t
  for t in bsmall xsmall brefl xrefl; do
    echo "== $t (load $(cut -d' ' -f1-3 /proc/loadavg))"
    "$bench/bench_SpaceTreeScan" compare "$work/$t/home" 7 "$bench/bench_walklimit" | tail -4
    echo "-- without reading extent maps"
    BM_BENCH_NO_EXTENTS=1 "$bench/bench_SpaceTreeScan" compare "$work/$t/home" 7 "$bench/bench_walklimit" | tail -2
  done
}

case $what in
  figures) figures ;;
  speed) speed ;;
  all) figures && speed ;;
esac
