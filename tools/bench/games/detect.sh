#!/usr/bin/env bash
# detect_games over a generated home tree of about 50,000 folders (projects of the three engines,
# skipped build/cache/dependency folders, hidden folders, deep branches), side by side with
# `find` walking the same eight roots in the same run. Warm cache; median of 7 interleaved runs.
#   tools/bench/games/detect.sh [BUILD_DIR]      (default: build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
cli=$build/bin/brisel-cli
work=$(mktemp -d /tmp/brisel-bench-detect.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home

# --- the tree ---
mkdir -p "$home"/{Projects,Documents,Desktop,Games,dev,src,godot,Unity}
cd "$home/Documents" && mkdir -p {a..n}/{0..9}/{0..9}/{0..9}
cd "$home/Projects"
for i in $(seq 1 40); do
  mkdir -p "godot$i"/{scenes,assets}/{a..e}/{1..2} && echo "config/name=\"Godot $i\"" > "godot$i/project.godot"
  mkdir -p "unity$i"/Assets/{a..e}/{1..5} "unity$i"/ProjectSettings "unity$i"/Library/{a..j}/{0..9}
  touch "unity$i/ProjectSettings/ProjectVersion.txt"
  mkdir -p "unreal$i"/Content/{a..e}/{1..5} "unreal$i"/Intermediate/{a..e}/{0..9} && touch "unreal$i/Unreal$i.uproject"
  mkdir -p "web$i"/node_modules/{a..j}/{a..j}/lib "web$i"/src/{a..e}
done
cd "$home/Desktop" && mkdir -p .cache/{a..j}/{a..j}/{0..9} notes/{a..j}/{0..9}
cd "$home/Games" && for i in $(seq 1 100); do mkdir -p "deep$i"/1/2/3/4/5/6/7/8/9/10/11/12/13/14; done
cd "$home/dev"
for i in $(seq 1 20); do mkdir -p "repo$i"/build/{a..j}/{0..9} "repo$i"/target/{a..j}/{0..9} "repo$i"/src/{a..e}/{a..e}/{a..e} "repo$i"/.git/objects/{0..9}{0..9}; done
mkdir -p "$home"/src/{a..t}/{0..9}/{0..9} "$home"/godot/demo/{a..e} "$home"/Unity/Hub/{a..e}
cd "$home"
folders=$(find "$home" -type d | wc -l)
roots=("$home"/{Projects,Documents,Desktop,Games,dev,src,godot,Unity})

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run_detect() { HOME=$home "$cli" invoke detect_games '{}' >"$work/detect.json"; }
run_find() { find "${roots[@]}" -type d >/dev/null; }
# The same walk with detect_games' own limits (skip names, hidden folders, depth), so the two
# list about the same folders; only project roots are still entered by find.
skip=(Temp node_modules Library obj dist target build __pycache__ venv Logs DerivedDataCache Intermediate Saved Binaries node-gyp)
prune=(-mindepth 1 -maxdepth 5 -type d \( -name '.*')
for name in "${skip[@]}"; do prune+=(-o -name "$name"); done
prune+=(\) -prune -o -type d -print)
run_pruned_find() { find "${roots[@]}" "${prune[@]}" >/dev/null; }

run_detect; run_find; run_pruned_find  # warm the cache
: >"$work/t_detect"; : >"$work/t_find"; : >"$work/t_pruned"
for _ in 1 2 3 4 5 6 7; do
  t0=$(now); run_detect; t1=$(now); run_find; t2=$(now); run_pruned_find; t3=$(now)
  echo $(((t1 - t0) / 1000)) >>"$work/t_detect"
  echo $(((t2 - t1) / 1000)) >>"$work/t_find"
  echo $(((t3 - t2) / 1000)) >>"$work/t_pruned"
done
d=$(median <"$work/t_detect"); f=$(median <"$work/t_find"); p=$(median <"$work/t_pruned")
projects=$(grep -o '"engine"' "$work/detect.json" | wc -l)
echo "tree: $folders folders; detect_games found $projects projects"
awk -v d="$d" -v f="$f" -v p="$p" 'BEGIN {
  printf "detect_games  %8.1f ms (median of 7)\n", d / 1000
  printf "find          %8.1f ms (median of 7, every folder of the eight roots)\n", f / 1000
  printf "find, pruned  %8.1f ms (median of 7, same skip names and depth as detect_games)\n", p / 1000
  printf "ratio detect_games / find: %.2f (goal <= 1.5); / pruned find: %.2f\n", d / f, d / p }'
