#!/usr/bin/env bash
# Runs clang-tidy-16 with the repository's .clang-tidy over the files of src/ a change
# touches; any finding of its checks is an error and fails the run. Needs a finished build
# (its compile_commands.json and the generated form headers): `.ci/run` calls it after the
# tests.
#
# A whole run over src/ costs about 7 s of CPU a file, too long for every CI run, so only
# the change is checked. The change is HEAD against a base, plus what the working tree
# holds uncommitted; the base is the first that applies of:
#   1. KV_TIDY_BASE: a commit, or "all" for every file of src/;
#   2. on a branch: where it leaves its upstream (the branch's upstream, else origin's
#      HEAD or main, else the local main), when HEAD has commits of its own;
#   3. at the tip of main (a fresh clone, as CI makes): what the last landing brought, i.e.
#      the first parent of the newest merge on the first-parent line, searched over at most
#      KV_TIDY_DEPTH (30) commits, else that many commits back;
#   4. no history to compare with (no git, or a shallow clone without that parent): every
#      file.
# A changed header is checked through its own .cpp, else through one file that includes it
# (its findings are reported from any file that includes it).
# Usage: scripts/tidy.sh [FILE...]   (files given: those are checked, nothing else)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
tidy="${CLANG_TIDY:-clang-tidy-16}"
cd "$here"

db="$build/compile_commands.json"
[ -f "$db" ] || { echo "tidy: no $db: build first" >&2; exit 2; }
command -v "$tidy" >/dev/null || { echo "tidy: $tidy not installed (scripts/setup.sh installs it)" >&2; exit 2; }

# The src/ files the build compiles, relative to the checkout.
mapfile -t compiled < <(python3 - "$db" "$here" <<'EOF'
import json, os, sys
root = os.path.realpath(sys.argv[2]) + "/"
for e in json.load(open(sys.argv[1])):
    f = os.path.realpath(os.path.join(e["directory"], e["file"]))
    if f.startswith(root + "src/") and f.endswith(".cpp"):
        print(f[len(root):])
EOF
)

changed_since() {
    git diff --name-only --diff-filter=d "$1" HEAD -- src
}

base_commit() {
    if [ -n "${KV_TIDY_BASE:-}" ]; then
        echo "$KV_TIDY_BASE"
        return
    fi
    git rev-parse --git-dir >/dev/null 2>&1 || { echo all; return; }
    local head upstream mb
    head="$(git rev-parse HEAD)"
    for upstream in '@{upstream}' origin/HEAD origin/main main; do
        git rev-parse -q --verify "$upstream^{commit}" >/dev/null 2>&1 || continue
        mb="$(git merge-base HEAD "$upstream" 2>/dev/null)" || continue
        if [ "$mb" != "$head" ]; then
            echo "$mb"
            return
        fi
        break
    done
    local depth="${KV_TIDY_DEPTH:-30}" c
    for c in $(git rev-list --first-parent --max-count="$depth" HEAD); do
        if git rev-parse -q --verify "$c^2" >/dev/null; then
            git rev-parse -q --verify "$c^1" || echo all
            return
        fi
    done
    git rev-parse -q --verify "HEAD~$depth" 2>/dev/null || {
        # Fewer commits than that: from the first one, unless the clone is shallow.
        if [ "$(git rev-parse --is-shallow-repository)" = true ]; then echo all; else git hash-object -t tree /dev/null; fi
    }
}

declare -A want=()
add_header() {
    local h="$1" cpp="${1%.h}.cpp" inc f
    for f in "${compiled[@]}"; do
        [ "$f" = "$cpp" ] && { want[$f]=1; return; }
    done
    inc="${h#src/}"
    for f in "${compiled[@]}"; do
        if grep -qF "#include \"$inc\"" "$f"; then
            want[$f]=1
            return
        fi
    done
}
add_file() {
    local f="$1" c
    case "$f" in
    *.h) [ -f "$f" ] && add_header "$f" ;;
    *.cpp)
        for c in "${compiled[@]}"; do
            [ "$c" = "$f" ] && want[$f]=1
        done
        ;;
    esac
    return 0
}

if [ $# -gt 0 ]; then
    for f in "$@"; do add_file "${f#"$here"/}"; done
    what="the files given"
else
    base="$(base_commit)"
    if [ "$base" = all ]; then
        for f in "${compiled[@]}"; do want[$f]=1; done
        what="every file of src/"
    else
        git rev-parse -q --verify "$base^{commit}" >/dev/null || { echo "tidy: no commit $base" >&2; exit 2; }
        while read -r f; do add_file "$f"; done < <(
            changed_since "$base"
            git diff --name-only --diff-filter=d HEAD -- src 2>/dev/null || true
            git ls-files --others --exclude-standard -- src 2>/dev/null || true)
        what="the files changed since $(git rev-parse --short "$base" 2>/dev/null || echo "$base")"
    fi
fi

files=("${!want[@]}")
echo "tidy: ${#files[@]} file(s), $what"
[ ${#files[@]} -gt 0 ] || exit 0

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export tidy build out
# One file: its output shown only when it fails. The path analyzer also reports inside
# Qt's own headers, where it cannot follow Qt's reference counts (a QPointer's or a
# QSharedPointer's count reads as a use after free); such a finding, located in a system
# header, is not one of ours and is not counted. Anything else is: a finding in our own
# files, a file that does not compile, a failure without a finding.
check() {
    local log="$out/$(echo "$1" | tr / _).log" rc=0 ours
    "$tidy" -p "$build" --quiet --warnings-as-errors='*' "$1" >"$log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] && return 0
    ours="$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error|fatal error): |^Error while processing' "$log" |
        grep -vE '^/usr/[^:]+:[0-9]+:[0-9]+: (warning|error): .*\[clang-analyzer-[^],]*(,-warnings-as-errors)?\]$' || true)"
    if [ -z "$ours" ] && grep -qE '^/usr/[^:]+:[0-9]+:[0-9]+: (warning|error): .*\[clang-analyzer-' "$log"; then
        return 0
    fi
    echo "tidy: findings in $1" >&2
    grep -v ' warnings\? generated\.$' "$log" >&2 || true
    return 1
}
export -f check
printf '%s\n' "${files[@]}" | sort | xargs -r -P "${KV_TIDY_JOBS:-$(nproc)}" -I{} bash -c 'check "$@"' _ {} ||
    { echo "tidy: the checks of .clang-tidy found faults (above)" >&2; exit 1; }
echo "tidy: no findings"
