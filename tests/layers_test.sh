#!/usr/bin/env bash
# The architecture: each folder a layer that includes only the layers below
# it (and itself); editor/state.h, the editor's state table, may be included
# from every layer of paint. Reads the #include "..." lines of every source
# and names each one that goes up.
#   devices 1 < formats 2 < sprites 3 < canvas 4 < dialogs 5 < editor 6
#   < programs 7 (tools/<program>, plot, art; the files directly in tools/
#   are shared by the tools) < tests, bench, fuzz, docs 8
set -euo pipefail
source_dir=${2:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source_dir"

# The layer of a file or an include path; the program's folder for programs.
layer_of() {
    case "$1" in
        devices/*) echo "1 devices" ;;
        formats/*) echo "2 formats" ;;
        sprites/*) echo "3 sprites" ;;
        canvas/*) echo "4 canvas" ;;
        dialogs/*) echo "5 dialogs" ;;
        editor/*) echo "6 editor" ;;
        tools/*/*) local rest=${1#tools/}; echo "7 tools/${rest%%/*}" ;;
        tools/*) echo "7 tools" ;;
        plot/*) echo "7 plot" ;;
        art/*) echo "7 art" ;;
        tests/* | bench/* | fuzz/* | docs/*) echo "8 checks" ;;
        *) echo "0 unknown" ;;
    esac
}

bad=0
checked=0
while IFS= read -r file; do
    read -r rank folder < <(layer_of "$file")
    [ "$rank" = 0 ] && continue
    while IFS= read -r line; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
        [ "$target" = "editor/state.h" ] && continue
        read -r target_rank target_folder < <(layer_of "$target")
        [ "$target_rank" = 0 ] && continue
        checked=$((checked + 1))
        if [ "$target_rank" -gt "$rank" ]; then
            echo "layers: $file includes $target, a layer above $folder"
            bad=$((bad + 1))
        elif [ "$rank" = 7 ] && [ "$target_rank" = 7 ] && [ "$target_folder" != "$folder" ] &&
             [ "$target_folder" != "tools" ]; then
            echo "layers: $file includes $target, another program's folder"
            bad=$((bad + 1))
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||')

if [ "$checked" -eq 0 ]; then
    echo "layers: no include lines found under $source_dir"
    exit 1
fi
if [ "$bad" -ne 0 ]; then
    echo "layers: $bad includes go up the layering"
    exit 1
fi
echo "layers: $checked includes checked, none goes up"
