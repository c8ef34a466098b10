#!/usr/bin/env bash
# The image benchmark: the label image pipeline (decode, dither, pack, compress) against GraphicsMagick
# (gm convert IN -dither -monochrome OUT.pbm, one thread) on the same two pictures, each run as a whole
# process. It installs GraphicsMagick when missing (it is needed by this benchmark only), builds the
# pipeline program in a Release tree, generates a 2000 x 2000 photo-like PNG and a 600 x 400 logo-like
# PNG, and prints the median time of RUNS runs of each, their ratio, the graphic's compressed and
# uncompressed size and the pipeline's memory.
# Usage: bench/image-bench.sh [RUNS]   (default 9; build tree build/bench, pictures in build/bench/images)
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-9}"
build=build/bench
work="$build/images"

if ! command -v gm >/dev/null; then
    echo "image-bench: installing graphicsmagick"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    # Another apt run holds the lock now and then: wait for it.
    for _ in $(seq 60); do
        if DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends graphicsmagick; then
            break
        fi
        sleep 5
    done
    command -v gm >/dev/null || { echo "image-bench: graphicsmagick cannot be installed" >&2; exit 1; }
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target image_pipeline
mkdir -p "$work"

# A photo: smooth colour fields with fine texture, the kind of picture that dithers into noise. The
# plasma is random, so the picture is made once and kept for later runs.
if [ ! -f "$work/photo.png" ]; then
    gm convert -size 2000x2000 plasma:fractal -blur 0x1 -swirl 120 -depth 8 "$work/photo.png"
fi
# A logo: flat colours, large shapes and text on white.
if [ ! -f "$work/logo.png" ]; then
    gm convert -size 600x400 xc:white \
        -fill '#1d3f8f' -draw 'circle 150,200 150,90' \
        -fill '#e0a020' -draw 'rectangle 300,80 560,180' \
        -fill '#20a060' -draw 'polygon 300,330 430,210 560,330' \
        -fill black -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize 48 -draw "text 40,380 'OSTRA'" \
        -depth 8 "$work/logo.png"
fi

# The median wall time of running a command RUNS times, in milliseconds.
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)] / 1000}'
}

export OMP_NUM_THREADS=1
printf '%-10s %12s %12s %8s\n' picture "ours (ms)" "gm (ms)" ratio
for picture in photo logo; do
    in="$work/$picture.png"
    ours=$(median_ms "$build/bench/image_pipeline" "$in" "$work/$picture.lcr")
    theirs=$(median_ms gm convert "$in" -dither -monochrome "$work/$picture.pbm")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')
    printf '%-10s %12s %12s %8s\n' "$picture" "$ours" "$theirs" "$ratio"
done
for picture in photo logo; do
    echo "== $picture"
    "$build/bench/image_pipeline" --report "$work/$picture.png" "$work/$picture.lcr"
done
