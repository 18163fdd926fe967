# What the playback benchmarks measure, sourced by them: the CPU time of a
# process tree over a window of SECONDS_MEASURED seconds against the load
# of the rest of the machine, and the PSS of a process tree.
# PIDs of a process and all its descendants.
tree_pids() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      keep[root] = 1; changed = 1
      while (changed) {
        changed = 0
        for (i in pids) { p = pids[i]; if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 } }
      }
      for (p in keep) print p
    }'
}
# "pid ticks" (user + system) for each of the given pids that still runs.
ticks_of() {
  local pid line
  for pid in "$@"; do
    line="$(cat "/proc/$pid/stat" 2>/dev/null)" || continue
    line="${line##*) }"
    # Fields after the command: state is field 3 of stat, utime 14, stime 15.
    set -- $line
    echo "$pid $((${12} + ${13}))"
  done
}
machine_ticks() { # busy and total ticks of the whole machine
  awk '/^cpu /{ busy = $2 + $3 + $4 + $7 + $8 + $9; total = busy + $5 + $6; print busy, total }' /proc/stat
}
HZ="$(getconf CLK_TCK)"
CORES="$(nproc)"

# measure ROOTPID [REGION...]: CPU of the tree over the window as % of one
# core, the rest of the machine's load over the same window (% of one core),
# and, when X screen regions (WxH+X+Y) are given, the frames per second drawn
# in each of them joined by "/" (a program that shows fewer frames spends
# less). Counting frames needs $tools/haloscape-bench-framerate and an X
# server; without regions the window is plain waiting.
measure() {
  local rootpid="$1" before after m0 m1 start end fps=""
  shift
  local regions=()
  for region in "$@"; do regions+=(--region "$region"); done
  before="$(ticks_of $(tree_pids "$rootpid"))"
  m0="$(machine_ticks)"
  start="$(date +%s.%N)"
  if [ "${#regions[@]}" -gt 0 ]; then
    fps="$("$tools/haloscape-bench-framerate" --seconds "$SECONDS_MEASURED" "${regions[@]}" |
      awk '{ printf "%s%s", (NR > 1 ? "/" : ""), $(NF - 1) }')"
    fps="${fps:--}"
  else
    sleep "$SECONDS_MEASURED"
  fi
  after="$(ticks_of $(tree_pids "$rootpid"))"
  m1="$(machine_ticks)"
  end="$(date +%s.%N)"
  awk -v before="$before" -v after="$after" -v m0="$m0" -v m1="$m1" -v hz="$HZ" -v cores="$CORES" \
    -v wall="$(echo "$end - $start" | bc -l)" -v fps="$fps" '
    BEGIN {
      n = split(before, b, "\n"); for (i = 1; i <= n; i++) { split(b[i], f, " "); t0[f[1]] = f[2] }
      n = split(after, a, "\n"); used = 0
      for (i = 1; i <= n; i++) { split(a[i], f, " "); used += f[2] - ((f[1] in t0) ? t0[f[1]] : 0) }
      split(m0, x, " "); split(m1, y, " ")
      machine_busy = (y[1] - x[1]) / (y[2] - x[2]) * cores * 100
      own = used / hz / wall * 100
      others = machine_busy - own; if (others < 0) others = 0
      printf "%.2f %.0f%s\n", own, others, (fps == "" ? "" : " " fps)
    }'
}
# Total PSS in MB of a process tree.
pss_mb() {
  local pid total=0 kb
  for pid in $(tree_pids "$1"); do
    kb="$(awk '/^Pss:/{ print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)"
    [ -n "$kb" ] && total=$((total + kb))
  done
  echo $((total / 1024))
}
# PSS in kB of a process tree by kind of process, "kind PSS-kB private-kB
# processes anonymous-kB" a line in a fixed order: the root ("program"), the wallpaper
# host, and Chromium's renderers, zygotes, GPU process, utility processes
# (audio, network, storage) and anything else; a kind with no process is
# left out. Private memory (USS) is what the processes alone hold: unlike
# PSS it does not change with how many other programs map the same
# libraries (other Qt WebEngine programs on the machine); anonymous memory
# (heaps, buffers, shared memory for frames) does not change with that at all.
pss_by_kind() {
  local root="$1" pid kb kind command parent
  for pid in $(tree_pids "$root"); do
    kb="$(awk '/^Pss:/{ pss = $2 } /^Private_(Clean|Dirty):/{ own += $2 } /^Pss_(Anon|Shmem):/{ anon += $2 }
      END { if (pss != "") print pss, own, anon + 0 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)"
    [ -n "$kb" ] || continue
    # Processes forked from the zygote rewrite their command line into one
    # string, so the switches are looked for anywhere in it.
    command="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)"
    case "$command" in
      *--type=renderer*) kind=renderer ;;
      *--type=zygote*)
        # Qt WebEngine's renderers keep the command line of the zygote they
        # were forked from: a forked one with a compositor thread renders
        # pages, any other forked one is a utility process.
        parent="$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null || true)"
        if tr '\0' ' ' <"/proc/$parent/cmdline" 2>/dev/null | grep -q -- --type=zygote; then
          if grep -qx Compositor /proc/"$pid"/task/*/comm 2>/dev/null; then kind=renderer; else kind=utility; fi
        else
          kind=zygote
        fi
        ;;
      *--type=gpu-process*) kind=gpu ;;
      *--type=utility*) kind=utility ;;
      *haloscape-wallpaper-host*) kind=host ;;
      *)
        if [ "$pid" = "$root" ]; then kind=program; else kind=other; fi
        ;;
    esac
    echo "$kind $kb"
  done | awk '
    { pss[$1] += $2; own[$1] += $3; anon[$1] += $4; n[$1]++ }
    END {
      split("program host renderer zygote gpu utility other", order, " ")
      for (i = 1; i <= 7; i++) {
        k = order[i]
        if (k in pss) printf "%s %d %d %d %d\n", k, pss[k], own[k], n[k], anon[k]
      }
    }'
}
# One line: "PSS MB, private MB, anonymous MB (program X/x/a, renderer
# Y/y/b in 2, ...)", each kind with its PSS/private/anonymous MB.
pss_summary() {
  pss_by_kind "$1" | awk '
    function mb(kb) { return int(kb / 1024 + 0.5) }
    {
      total += $2; own += $3; anon += $5
      part = part (NR > 1 ? ", " : "") $1 " " mb($2) "/" mb($3) "/" mb($5) ($4 > 1 ? " in " $4 : "")
    }
    END { printf "%d MB, private %d MB, anonymous %d MB (%s)\n", mb(total), mb(own), mb(anon), part }'
}

# bench_workdir NAME: a folder of the run's own in $work, and $pids_to_stop,
# the processes that go, with the folder, when the script ends. Any other
# clean-up a script needs goes in bench_extra_cleanup.
bench_workdir() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/haloscape-bench-$1.XXXXXX")"
  pids_to_stop=()
  trap bench_cleanup EXIT INT TERM
}
bench_cleanup() {
  local pid
  for pid in "${pids_to_stop[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if declare -F bench_extra_cleanup >/dev/null; then bench_extra_cleanup || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
# start_xvfb WxH [openbox]: an Xvfb of that size on a free display, in
# DISPLAY; with "openbox", a window manager on it too.
start_xvfb() {
  local display
  display="$(bash "$root/tests/support/free-display.sh" 90 140)"
  Xvfb "$display" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  pids_to_stop+=($!)
  export DISPLAY="$display"
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if [ "${2:-}" = openbox ]; then
    openbox >/dev/null 2>&1 &
    pids_to_stop+=($!)
    sleep 1
  fi
}
# write_config DIR [BASE_URL]: a config.ini in DIR (made afresh) that plays
# "aurora" from $work/cache with its service at BASE_URL; without one, at
# port 9, where nothing listens. SETTING comes last, so that a setting
# appended later lands in it.
write_config() {
  local base="${2:-http://127.0.0.1:9}"
  rm -rf "$1"
  mkdir -p "$1"
  cat >"$1/config.ini" <<CONFIG
[SERVICE]
release_url=$base/mock/956/api/getLatestRelease
resource_url=$base/cls/backyard/api/getResource
log_url=$base/haloscape/dataUpload
oss_endpoint=$base

[SETTING]
cache_dir=$work/cache
cur_sel_res_type=0
cur_sel_res_id=aurora
is_voiced=false
remote_debugging_port=0
CONFIG
}
