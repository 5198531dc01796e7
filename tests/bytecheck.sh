#!/usr/bin/env bash
# Runs two builds of lxport over every database and input the tree and
# the palmtop's files hold, with every form that applies, and prints each
# command line whose status, output, messages or written file differ.
#
#   tests/bytecheck.sh OLD-BUILD NEW-BUILD [REALDATA-DIR]
#
# Not part of the suite: a maintainer's check that a change which should
# change nothing changed nothing.  Workbooks are compared by what
# openpyxl reads of them: every cell's value, type, format and weight,
# the frozen pane and the validations.
set -u
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd) real=${3:-$(dirname "$0")/../../shared/realdata}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dbs=$(ls "$src"/examples/*.gdb "$src"/fuzz/seeds/gdb/* "$src"/tests/crashes/gdb/* \
      "$real"/*.?DB 2>/dev/null)
inputs=$(ls "$src"/fuzz/seeds/import/* "$src"/tests/crashes/import/* 2>/dev/null)
diffs=0 runs=0

# Prints what a run leaves, workbooks by their parts.
outcome() {
    local dir=$1
    cat "$dir/status" "$dir/err"
    if head -c 2 "$dir/out" | grep -q PK; then
        python3 - "$dir/out" <<'PY'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print(ws.title, ws.freeze_panes)
    for row in ws.iter_rows():
        print([(c.value, c.data_type, c.number_format, c.font.b) for c in row])
    for dv in ws.data_validations.dataValidation:
        print(dv.type, dv.formula1, sorted(str(r) for r in dv.sqref.ranges))
PY
    else
        cat "$dir/out"
    fi
    [ -f "$dir/OUT.DB" ] && cat "$dir/OUT.DB"
}

# runs ARGS... in a fresh folder for each build, with the database as db
# and the input as in; reports a difference.
check() {
    local db=$1 in=$2; shift 2
    runs=$((runs + 1))
    for b in old new; do
        local d=$work/$b
        rm -rf "$d" && mkdir -p "$d"
        cp "$db" "$d/$(basename "$db")"
        [ -n "$in" ] && cp "$in" "$d/in"
        local prog=$old/lxport
        [ $b = new ] && prog=$new/lxport
        (cd "$d" && "$prog" "$@" > out 2> err < /dev/null; echo $? > status)
        sed -i "s#$prog#lxport#g" "$d/err"
    done
    if ! cmp -s <(outcome "$work/old") <(outcome "$work/new"); then
        diffs=$((diffs + 1))
        echo "differs: lxport $* ($(basename "$db"))"
        diff <(outcome "$work/old" | head -c 2000) <(outcome "$work/new" | head -c 2000) | head -8
    fi
}

for db in $dbs; do
    n=$(basename "$db")
    for args in "-s" "-x" "-n" "-sxn" "--csv" "--csv --encoding=cp850" "--xlsx" "--ics" \
                "--csv --separator=;" "--ics --timezone=UTC" ; do
        check "$db" "" $args "$n"
    done
    check "$db" "" "$n/s/n"
    check "$db" "" "$n/x"
    for in in $inputs; do
        case $in in
        *.csv) forms="--csv" ;;
        *.xlsx) forms="--xlsx" ;;
        *.ics) forms="--ics" ;;
        *) forms="-x" ;;
        esac
        for f in $forms; do
            check "$db" "$in" $f "$n" in OUT.DB
            check "$db" "$in" $f --replace "$n" in OUT.DB
        done
        case $in in *.cdf) check "$db" "$in" "$n" in OUT.DB ;; esac
    done
done
echo "$runs command lines, $diffs differ"
[ $diffs -eq 0 ]
