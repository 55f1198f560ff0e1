#!/usr/bin/env bash
# The offline demo: starts the sandbox (a local stand-in for the account service and the
# webmaster platform), writes its [Endpoints] section into a demo settings file and starts
# Brevink against it. Closing Brevink stops the sandbox.
#   --links N    the main demo site www.example-a.com reports N links (default 250)
#   --keep DIR   keep the settings in DIR between starts (created when missing): what Brevink
#                remembered (account, ticks, window place, columns, site) is there at the next
#                start; only [Endpoints] is written anew, as the sandbox's ports change.
#                Without it the settings live in a fresh temporary directory, removed at the end.
# Log in as "demo" / "secret" (or "captcha" / "secret" to see a captcha round).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}

usage() {
    sed -n '2,10s/^# \{0,1\}//p' "$0" >&2
    exit 2
}
links=250
keep_dir=
while [ $# -gt 0 ]; do
    case $1 in
        --links) [ $# -ge 2 ] || usage; links=$2; shift 2 ;;
        --keep) [ $# -ge 2 ] || usage; keep_dir=$2; shift 2 ;;
        *) echo "demo.sh: unknown option $1" >&2; usage ;;
    esac
done
case $links in
    '' | *[!0-9]*) echo "demo.sh: --links takes a number of links" >&2; exit 2 ;;
esac
for program in brevink brevink-sandbox; do
    if [ ! -x "$build_dir/$program" ]; then
        echo "$build_dir/$program is missing: run bash scripts/build.sh first" >&2
        exit 1
    fi
done

if [ -n "$keep_dir" ]; then
    mkdir -p "$keep_dir"
    demo_dir=$(cd "$keep_dir" && pwd)
    state_dir="$demo_dir/sandbox"
    mkdir -p "$state_dir"
else
    demo_dir=$(mktemp -d "${TMPDIR:-/tmp}/brevink-demo-XXXXXX")
    state_dir="$demo_dir"
fi
sandbox_pid=
cleanup() {
    if [ -n "$sandbox_pid" ]; then
        kill "$sandbox_pid" 2>/dev/null || true
        wait "$sandbox_pid" 2>/dev/null || true
    fi
    [ -n "$keep_dir" ] || rm -rf "$demo_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$build_dir/brevink-sandbox" --links "$links" --risk --state-dir "$state_dir" \
    >"$state_dir/sandbox.out" 2>"$state_dir/sandbox.err" &
sandbox_pid=$!
for _ in $(seq 1 200); do
    grep -q '^Ready=1' "$state_dir/sandbox.out" 2>/dev/null && break
    if ! kill -0 "$sandbox_pid" 2>/dev/null; then
        cat "$state_dir/sandbox.err" >&2
        echo "the sandbox did not start" >&2
        exit 1
    fi
    sleep 0.1
done
grep -q '^Ready=1' "$state_dir/sandbox.out" || { echo "the sandbox did not get ready" >&2; exit 1; }

# A new settings file starts with the account and password boxes filled in (Edit1003 and
# Edit1005 are their keys); a kept one keeps every section but [Endpoints].
settings="$demo_dir/配置.ini"
{
    if [ -f "$settings" ]; then
        LC_ALL=C awk '/^[ \t]*\[/ { skip = (tolower($0) ~ /^[ \t]*\[endpoints\]/) } !skip' \
            "$settings"
    else
        printf '[Brevink]\r\nEdit1003=demo\r\nEdit1005=secret\r\n'
    fi
    sed -n '/^\[Endpoints\]/,/^$/p' "$state_dir/sandbox.out" | sed '/^$/d; s/$/\r/'
} >"$settings.new"
mv "$settings.new" "$settings"
chmod 600 "$settings"

echo "Sandbox ready ($links links on www.example-a.com; risk.example shows the risk scores); settings: $settings"
echo "Accounts: demo / secret (logs in at once), captcha / secret (asks for a captcha)."
"$build_dir/brevink" --settings "$settings"
