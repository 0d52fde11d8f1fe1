#!/usr/bin/env bash
# Builds every benchmark in Release (the `bench` preset: -O2, tests off, in
# build/bench) and runs them one after the other, printing Google Benchmark's
# table. For the pixel kernels it then prints, per case, the wide table's
# throughput over the narrow-only table's. Arguments are passed to every
# benchmark program, e.g.
#   bash scripts/bench.sh --benchmark_filter=blit
#
# Blend2D, a peer of the scene benchmark, is built once from
# ../shared/peers/blend2d into build/peers (a second run finds it there) and
# linked into the scene benchmark only; without that folder the benchmark
# leaves out its Blend2D figures. Last, the demonstration programs `zelvor`
# and `zelvor-rev1` (Release, the same build) run for some seconds each on a
# private Xvfb, and their frame rates, read from the window title, are printed
# beside the rate that the render loop's 1 ms pause alone allows (the scene
# benchmark's Pause figure).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/xvfb.sh
scripts/require-packages.sh "${build_packages[@]}" "${display_packages[@]}" "${test_packages[@]}"

folder=build/bench
peers="$PWD/build/peers"
blend2d_source=../shared/peers/blend2d

# Builds Blend2D into build/peers unless the build of that same archive is
# already there; prints the folder to configure with on standard output.
build_blend2d() {
  local archives=("$blend2d_source"/blend2d-*.tar.gz)
  local archive=${archives[0]}
  local stamp="$peers/blend2d-build/source-archive"
  if [ -f "$peers/blend2d-build/libblend2d.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$(basename "$archive")" ]; then
    echo "$peers"
    return
  fi
  echo "Building Blend2D once into build/peers (some 10 minutes on 2 cores; log in build/peers/blend2d.log)" >&2
  rm -rf "$peers/blend2d" "$peers/blend2d-build"
  mkdir -p "$peers"
  tar xzf "$archive" -C "$peers"
  {
    cmake -S "$peers/blend2d" -B "$peers/blend2d-build" -DCMAKE_BUILD_TYPE=Release \
      -DBLEND2D_STATIC=ON -DBLEND2D_TEST=OFF -DBLEND2D_DEMOS=OFF
    cmake --build "$peers/blend2d-build" -j "$(nproc)"
  } >"$peers/blend2d.log" 2>&1 || { tail -n 20 "$peers/blend2d.log" >&2; return 1; }
  basename "$archive" >"$stamp"
  echo "$peers"
}

blend2d_dir=""
if compgen -G "$blend2d_source/blend2d-*.tar.gz" >/dev/null; then
  blend2d_dir=$(build_blend2d)
else
  echo "No Blend2D in $blend2d_source: the scene benchmark runs without its Blend2D figures."
fi

# An empty ZELVOR_BLEND2D_DIR leaves Blend2D out, also after a run that had it.
cmake --preset bench -DZELVOR_BLEND2D_DIR="$blend2d_dir" >/dev/null
cmake --build --preset bench -j "$(nproc)"

status=0
for program in "$folder"/bench/*; do
  [[ -f "$program" && -x "$program" ]] || continue
  name=$(basename "$program")
  echo "== $name"
  csv="$folder/$name.csv"
  "$program" --benchmark_out="$csv" --benchmark_out_format=csv "$@" || status=1
  # Pair "<case>/<table>" rows: each wide table against "<case>/narrow".
  awk -F, '
    /^"/ {
      name = $1; gsub(/"/, "", name)
      table = name; sub(/.*\//, "", table)
      kase = name; sub(/\/[^\/]*$/, "", kase)
      if ($7 != "") { rate[kase, table] = $7; tables[table] = 1; cases[kase] = 1; order[++n] = kase }
    }
    END {
      printed = 0
      for (i = 1; i <= n; ++i) {
        kase = order[i]
        if (seen[kase]++ || !((kase, "narrow") in rate)) continue
        for (t in tables) {
          if (t == "narrow" || !((kase, t) in rate)) continue
          if (!printed++) printf "\n%-60s %14s %14s %7s\n", "case", "wide Mpx/s", "narrow Mpx/s", "ratio"
          printf "%-60s %14.0f %14.0f %7.2f\n", kase " (" t ")", rate[kase, t] / 1e6, rate[kase, "narrow"] / 1e6,
                 rate[kase, t] / rate[kase, "narrow"]
        }
      }
    }' "$csv"
done

# ---- The demonstration's frame rate under a private Xvfb.
# The Pause row's median_ms, found by the header's column name: the first
# case's counters decide the columns.
pause_ms=$(awk -F, '
  /^name,/ { for (i = 1; i <= NF; ++i) if ($i == "\"median_ms\"") column = i }
  /^"Pause\// && column { print $column }' "$folder/zelvor_scene_bench.csv" 2>/dev/null || true)

start_private_display 1024x768x24
probe=("$folder/tools/zelvor-x11-probe" --display "$xvfb_display")

settle_seconds=2
readings=5
# Runs one demonstration program and sets rates to the frame rates its title
# showed, one reading a second once the first seconds have passed.
rates=""
demo_rates() {
  (cd "$folder/app" && DISPLAY="$xvfb_display" exec "./$1") &
  demo_pid=$!
  "${probe[@]}" wait >/dev/null
  # Over the window, as a user's mouse would be: the cursor's picture follows it.
  "${probe[@]}" pointer 560 430
  sleep "$settle_seconds"
  rates=""
  for _ in $(seq "$readings"); do
    sleep 1
    rates+="$("${probe[@]}" title | sed -n 's/.* - \([0-9.]*\) (fps).*/\1/p') "
  done
  "${probe[@]}" close
  wait "$demo_pid" || true
  demo_pid=""
}

echo
echo "== The demonstration under Xvfb: frame rate from the title, one reading a second after ${settle_seconds} s"
declare -A median_rate
for program in zelvor zelvor-rev1; do
  demo_rates "$program"
  median_rate[$program]=$(tr ' ' '\n' <<<"$rates" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-12s fps %-40s median %8.1f\n' "$program" "$rates" "${median_rate[$program]}"
done
if [ -n "$pause_ms" ]; then
  awk -v pause="$pause_ms" -v z="${median_rate[zelvor]}" -v r="${median_rate[zelvor-rev1]}" 'BEGIN {
    limit = 1000 / pause
    printf "1 / pause (%.3f ms): %.0f fps\n", pause, limit
    printf "zelvor / (1 / pause)       %6.2f   (goal >= 0.80)\n", z / limit
    printf "zelvor-rev1 / (1 / pause)  %6.2f\n", r / limit
    printf "zelvor / zelvor-rev1       %6.2f   (goal >= 1)\n", z / r
  }'
else
  echo "No Pause figure in this run: the rates are not compared with the pause."
  awk -v z="${median_rate[zelvor]}" -v r="${median_rate[zelvor-rev1]}" \
    'BEGIN { printf "zelvor / zelvor-rev1       %6.2f   (goal >= 1)\n", z / r }'
fi
exit "$status"
