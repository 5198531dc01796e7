#!/bin/sh
# The manual pages render without a warning, and the DIAGNOSTICS of each
# name every message its program can give.
#
#   mancheck.sh SOURCE-DIR [LXPORT-VERSION MEMOSPLIT-VERSION]
#
# With the versions, each page's heading must name its program's.
# Exits 77, which ctest counts as skipped, when groff is not installed.
src=$1
for pair in "lxport ${2:-}" "memosplit ${3:-}"; do
    set -- $pair
    [ -n "${2:-}" ] || continue
    grep -q "^\.TH [A-Z]* 1 [0-9-]* \"$1 $2\"" "$src/man/$1.1" \
        || { echo "$src/man/$1.1: the heading does not name version $2"; exit 1; }
done
command -v groff >/dev/null 2>&1 || { echo "groff not found"; exit 77; }
status=0

for page in "$src"/man/lxport.1 "$src"/man/memosplit.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || status=1
    if [ -n "$warnings" ]; then
        printf '%s: groff warns:\n%s\n' "$page" "$warnings"
        status=1
    fi
done

# Prints the DIAGNOSTICS section of page $1.
diagnostics() {
    sed -n '/^\.SH DIAGNOSTICS/,/^\.SH /p' "$1"
}

# Checks that every literal piece of each message read on standard input
# (one printf format a line) stands in the DIAGNOSTICS of page $1.
check_messages() {
    section=$(diagnostics "$1")
    while IFS= read -r format; do
        pieces=$(printf '%s\n' "$format" | sed 's/\\a//g; s/\\n/\n/g; s/\\"/\n/g; s/%[-0-9]*z\{0,1\}[a-zA-Z]/\n/g; s/\\$//')
        missing=$(printf '%s\n' "$pieces" | while IFS= read -r piece; do
            [ -z "$piece" ] && continue
            printf '%s\n' "$section" | grep -qF -- "$piece" || echo "$piece"
        done)
        if [ -n "$missing" ]; then
            printf '%s: DIAGNOSTICS lack the message "%s"\n' "$1" "$format"
            status=1
        fi
    done
}

# lxport: every fatal message, also those chosen by a condition or handed
# to the writer of the new file, to the reader's gate or to an appointment
# record's failure, every fault of an input and of a value, every usage
# error and every warning (each without the words its form puts around
# it).  A call whose arguments go on over lines is read as one line, and
# a literal may hold escaped quotes.
lxsrc=$(find "$src"/lxport -name '*.cpp' -o -name '*.h')
lit='"([^"\\]|\\.)*"'
calls='Fatal(About|Sys|Line|InRecord|InLine)?|Warn|WriteNewRecord|ReadBytes|PassBytes|FailUsage|FailItem|AllocOrFatal|AddInputFault|ValueFault'
{
    sed -e ':a' -e '/[(,]$/{N;s/\n *//;ba}' $lxsrc | grep -oE "($calls)\([^\"]*$lit|^ *: $lit"
    # The CSV reader's fault texts, but those of the kinds that the import
    # reports with a message of its own.
    own=$(grep -oE 'Fault\.Kind == Csv[A-Za-z0-9]+' "$src"/lxport/csv/csvimport.cpp | sed 's/.*== //')
    awk '/^const char \*GetCsvFaultText/,/^}/' "$src"/lxport/csv/csvread.cpp |
        awk -v own=" $(echo $own) " '/case Csv/ { k = $2; sub(":", "", k) }
            /return "/ && k != "" && index(own, " " k " ") == 0 { print; k = "" }'
} | sed 's/^[^"]*"//; s/"[^"]*$//' | sort -u > "${TMPDIR:-/tmp}/mancheck.$$"
check_messages "$src"/man/lxport.1 < "${TMPDIR:-/tmp}/mancheck.$$"
# memosplit: its error texts and the usage errors, of the splitter and of
# its command lines, and the reasons of its own that the Unix form gives
# for a file it cannot create (those the splitter returns as literals).
{
    grep -ho '"[^"]*Error[^"]*"' "$src"/memosplit/*.cpp | sed 's/^"//; s/"$//'
    grep -ho '"memosplit: [^"]*"' "$src"/memosplit/*.cpp | sed 's/^"//; s/"$//'
    grep -hoE 'FailCreate\([^"]*"[^"]*"|return "[^"]*";' "$src"/memosplit/memosplit.cpp |
        sed 's/^[^"]*"//; s/"[^"]*$//'
} | sort -u > "${TMPDIR:-/tmp}/mancheck.$$"
check_messages "$src"/man/memosplit.1 < "${TMPDIR:-/tmp}/mancheck.$$"
rm -f "${TMPDIR:-/tmp}/mancheck.$$"
exit $status
