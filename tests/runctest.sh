#!/bin/sh
# Runs the suite of a build folder with ctest and says little: how far it
# has come, in tenths; each failure with its output; ctest's summary; and
# last each skipped test with the reason it gave.  ctest's whole output
# stays in BUILD-DIR/test.log.
#
#   runctest.sh BUILD-DIR JOBS
#
# Exits with ctest's status.
build=$1 jobs=$2
log=$build/test.log
# ctest's status comes through the pipe in a file: sh has no pipefail.
{ ctest --test-dir "$build" --output-on-failure -j "$jobs"; echo $? > "$log.status"; } 2>&1 \
    | tee "$log" | awk '
    /^ *Start +[0-9]+: / || /^Internal ctest changing/ { next }
    match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
        split(substr($0, 1, RLENGTH), Frac, /[\/ ]+/)
        Done++; Total = Frac[Frac[1] == "" ? 3 : 2]
        if ($0 ~ /\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Not Run/) { print; next }
        Step = int(Done * 10 / Total)
        if (Step > Shown) { Shown = Step; printf "tests: %d of %d\n", Done, Total }
        next
    }
    { print }'
status=$(cat "$log.status")
rm -f "$log.status"
# The skipped tests, from ctest summary, with what each printed on its way
# out: the lines after GoogleTest's "Skipped", or a script's output.
grep -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" | sed 's/^[[:space:]]*[0-9]* - //; s/ (Skipped)$//' \
    | while IFS= read -r name; do
        reason=$(awk -v Name="$name" '
            $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); In = ($0 == Name); Out = 0; next }
            !In { next }
            /^<end of output>$/ { In = 0; next }
            /^Output:$/ { Out = 1; getline; next }
            !Out { next }
            /: Skipped$/ { Gtest = 1; Reason = ""; next }
            /^\[  SKIPPED \]/ { if (Gtest) { print Reason; exit } next }
            /^(Running main|Note: Google Test|\[)/ { next }
            { Reason = Reason (Reason == "" ? "" : "; ") $0 }
            END { if (!Gtest && Reason != "") print Reason }' "$build/Testing/Temporary/LastTest.log")
        echo "skipped: $name: ${reason:-no reason given}"
    done
exit "$status"
