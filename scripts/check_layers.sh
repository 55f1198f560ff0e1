#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, when a file below gui/ includes
# a Qt header, when the sandbox includes client code, or when the program finds a control by
# its object name (controllers get typed controls from the window that makes them; the names
# are for the settings file and the tests).
#   web <- platform <- table <- {store, formats} <- runs <- gui <- app
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"
declare -A rank=([web]=0 [platform]=1 [table]=2 [store]=3 [formats]=3 [runs]=4 [gui]=5 [app]=6)
status=0
for layer in "${!rank[@]}"; do
    for file in "$layer"/*.h "$layer"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS=: read -r line text; do
            target=$(sed 's/.*"\([^"]*\)".*/\1/' <<<"$text")
            dir=${target%%/*}
            if [ -n "${rank[$dir]+x}" ] && { [ "${rank[$dir]}" -gt "${rank[$layer]}" ] || { [ "${rank[$dir]}" -eq "${rank[$layer]}" ] && [ "$dir" != "$layer" ]; }; }; then
                echo "$file:$line: includes $target from the layer above ($dir/)"
                status=1
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
        if [ "${rank[$layer]}" -lt 5 ] && grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
            echo "$file: a Qt header below gui/"
            status=1
        fi
    done
done
if grep -rnE 'findChild(ren)?[[:space:]]*<' gui app; then
    echo "gui/, app/: a control found by name instead of handed over typed"
    status=1
fi
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(web|platform|table|store|formats|runs|gui|app)/' sandbox; then
    echo "sandbox/: includes client code"
    status=1
fi
exit $status
