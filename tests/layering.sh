#!/usr/bin/env bash
# Keeps the layers of the source true: a part includes only the parts below
# it. From the bottom up:
#   data/core                      the interface
#   data/schema                    the tables and each engine's statements
#   data/engines/file, .../server  the engines, siblings: neither includes the other
#   data/stock                     the store room's rules and the run's state
#   the actions                    the widget-free routines (ACTION_SOURCES in src/CMakeLists.txt)
#   admin | the windows            siblings: neither includes the other
#   app                            the program: the windows and below
# Prints every include that reaches up or sideways, and fails when there is one.
# Usage: layering.sh SOURCE_DIR (the project's top folder)
set -euo pipefail
top="${1:?usage: layering.sh SOURCE_DIR}"
cd "$top"

# Includes that reach up today and are being removed by work in progress;
# delete a line here once its include is gone (the check names the stale ones).
known_exceptions=()

# The widget-free routines beside their windows, as src/CMakeLists.txt lists them.
mapfile -t actions < <(sed -n '/^set(ACTION_SOURCES/,/^)/p' src/CMakeLists.txt | grep -o '[a-z/]*\.cpp')
declare -A action=()
for a in "${actions[@]}"; do action[${a%.*}]=1; done

# Sets layer to the layer of a path relative to src/ (app/ files are given
# as app/...).
layer_of() {
  case "$1" in
    data/core/*) layer=core ;;
    data/schema/*) layer=schema ;;
    data/engines/file/*) layer=file ;;
    data/engines/server/*) layer=server ;;
    data/stock/*) layer=stock ;;
    admin/*) layer=admin ;;
    app/*) layer=app ;;
    ui/* | startup/* | mainwindow/* | items/* | reports/*)
      if [[ -n "${action[${1%.*}]:-}" ]]; then layer=actions; else layer=gui; fi ;;
    *) layer=other ;;
  esac
}

# The layers each layer may include.
declare -A allowed=(
  [core]="core"
  [schema]="core schema"
  [file]="core schema file"
  [server]="core schema server"
  [stock]="core schema file server stock"
  [actions]="core schema file server stock actions"
  [admin]="core schema file server stock actions admin"
  [gui]="core schema file server stock actions gui"
  [app]="core schema file server stock actions gui app"
)

bad=0
declare -A seen_exception=()
while IFS= read -r file; do
  if [[ "$file" == app/* ]]; then rel="$file"; else rel="${file#src/}"; fi
  layer_of "$rel"
  from=$layer
  [[ "$from" == other ]] && continue
  ok=" ${allowed[$from]} "
  while IFS=: read -r line text; do
    [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    name=${BASH_REMATCH[1]}
    # A bare name is beside the file; anything else is from src/.
    if [[ "$name" != */* && -e "${file%/*}/$name" ]]; then
      target="${rel%/*}/$name"
    else
      target="$name"
    fi
    layer_of "$target"
    to=$layer
    [[ "$to" == other || "$ok" == *" $to "* ]] && continue
    key="$file $target"
    for e in "${known_exceptions[@]}"; do
      if [[ "$e" == "$key" ]]; then
        seen_exception[$key]=1
        continue 2
      fi
    done
    echo "$file:$line: $text  ($from may not include $to)"
    bad=1
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src app -name '*.cpp' -o -name '*.h' | sort)

for e in "${known_exceptions[@]}"; do
  [[ -n "${seen_exception[$e]:-}" ]] || echo "note: the known exception '$e' no longer occurs; delete it from $0"
done

if ((bad)); then
  echo "A lower part includes a higher one (or a sibling): see the lines above."
  exit 1
fi
echo "layers hold"
