#!/bin/sh
# Installs the built tree under a scratch DESTDIR, builds its Debian
# package with cpack, unpacks the package into a scratch root and runs
# both programs from there on the sample database: they must give what
# the built programs give, and the pages must be the build's.  Every
# version the package shows is the project's.
#
#   packagecheck.sh BUILD-DIR SOURCE-DIR WORK-DIR CPACK VERSION MEMOSPLIT-VERSION [FORMS]
#
# FORMS is where lxport-forms lies under the prefix (libexec/lxport/lxport-forms)
# in a build that has it; lxport hands it the workbook form and the
# calendar import, which the runs below take through it.
#
# Exits 77, which ctest counts as skipped, when a Debian tool that
# packaging needs is not installed.
build=$1 src=$2 work=$3 cpack=$4 version=$5 msversion=$6 forms=$7
for tool in dpkg-deb dpkg-shlibdeps file gzip; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool not found"; exit 77; }
done
fail() {
    echo "FAIL: $*"
    exit 1
}
# Runs a command with its output into $work/log, shown when it fails.
logged() {
    "$@" > "$work/log" 2>&1 || { cat "$work/log"; fail "$*"; }
}
# The files under folder $1, as paths from it, sorted.
list_files() {
    (cd "$1" && find . -type f | sort)
}
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

# cmake --install, as make install runs it.
DESTDIR="$work/dest" logged cmake --install "$build" --prefix /opt/lx
printf '%s\n' ./opt/lx/bin/lxport ./opt/lx/bin/memosplit \
    ./opt/lx/share/bash-completion/completions/lxport \
    ./opt/lx/share/bash-completion/completions/memosplit \
    ./opt/lx/share/doc/lxport/changelog.Debian.gz ./opt/lx/share/doc/lxport/copyright \
    ./opt/lx/share/man/man1/lxport.1.gz ./opt/lx/share/man/man1/memosplit.1.gz \
    ${forms:+./opt/lx/$forms} | sort > "$work/want"
list_files "$work/dest" > "$work/got"
cmp -s "$work/want" "$work/got" || { diff "$work/want" "$work/got"; fail "installed files"; }
# The installed completion offers the options and, for names, files.
if command -v bash >/dev/null 2>&1; then
    comp=$work/dest/opt/lx/share/bash-completion/completions
    got=$(bash -c '. "$1"; COMP_WORDS=(lxport --st); COMP_CWORD=1; _lxport; echo "${COMPREPLY[*]}"' \
        sh "$comp/lxport")
    [ "$got" = "--structure --strict" ] || fail "lxport completion of --st: $got"
    got=$(cd "$src/examples" && bash -c '. "$1"; COMP_WORDS=(lxport sam); COMP_CWORD=1; _lxport
        echo "${COMPREPLY[*]}"' sh "$comp/lxport")
    [ "$got" = "sample.gdb" ] || fail "lxport completion of sam: $got"
fi

# The package and its control fields.
logged "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg"
set -- "$work"/pkg/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single .deb in $work/pkg"
deb=$1
field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = lxport ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
case "$(field Maintainer)" in
    *?" <"*@*">") ;;
    *) fail "Maintainer: $(field Maintainer)" ;;
esac
case "$(field Depends)" in
    *libc6*) ;;
    *) fail "Depends: $(field Depends)" ;;
esac
case "$(field Description)" in
    "HP 100LX database files to and from comma-delimited text"*lxport*"spreadsheet CSV"*workbook*iCalendar*"back into"*memosplit*) ;;
    *) fail "Description: $(field Description)" ;;
esac

logged dpkg-deb -x "$deb" "$work/root"
printf '%s\n' ./usr/bin/lxport ./usr/bin/memosplit \
    ./usr/share/bash-completion/completions/lxport \
    ./usr/share/bash-completion/completions/memosplit \
    ./usr/share/doc/lxport/changelog.Debian.gz ./usr/share/doc/lxport/copyright \
    ./usr/share/man/man1/lxport.1.gz ./usr/share/man/man1/memosplit.1.gz \
    ${forms:+./usr/$forms} | sort > "$work/want"
list_files "$work/root" > "$work/got"
cmp -s "$work/want" "$work/got" || { diff "$work/want" "$work/got"; fail "packaged files"; }
cmp -s "$work/root/usr/share/doc/lxport/copyright" "$src/LICENSE" || fail "packaged copyright is not LICENSE"
gzip -dc "$work/root/usr/share/doc/lxport/changelog.Debian.gz" | cmp -s - "$src/debian/changelog" \
    || fail "packaged changelog differs from the source"
for page in lxport.1 memosplit.1; do
    gzip -dc "$work/root/usr/share/man/man1/$page.gz" | cmp -s - "$src/man/$page" \
        || fail "packaged $page differs from the tree's"
done

# The versions: the programs', the pages' and the change log's.
bin=$work/root/usr/bin
[ "$("$bin/lxport" --version | head -n 1)" = "lxport $version" ] || fail "lxport --version"
"$bin/lxport" 2>/dev/null | grep -qx "Version $version: .*" || fail "lxport's usage text version"
[ "$("$bin/memosplit" --version | head -n 1)" = "memosplit $msversion" ] \
    || fail "memosplit --version"
"$bin/memosplit" 2>/dev/null | grep -qx "\*\*\* This is MEMOSPLIT, Version $msversion" \
    || fail "memosplit's banner version"
gzip -dc "$work/root/usr/share/man/man1/lxport.1.gz" | head -n 1 | grep -qF "\"lxport $version\"" \
    || fail "lxport.1 version"
gzip -dc "$work/root/usr/share/man/man1/memosplit.1.gz" | head -n 1 \
    | grep -qF "\"memosplit $msversion\"" || fail "memosplit.1 version"
head -n 1 "$src/debian/changelog" | grep -qF "lxport ($version)" || fail "changelog version"

# Both programs from the package, from make install's tree and from the
# build, on the sample, each in a folder of its own: standard output,
# status and files must agree.  With lxport-forms, lxport writes the
# sample as a workbook and reads it back through it; the workbook holds
# the second it was made, so the database read back from it is compared
# in its place.
for from in root dest build; do
    case $from in
        root) bin="$work/root/usr/bin" ;;
        dest) bin="$work/dest/opt/lx/bin" ;;
        build) bin=$build ;;
    esac
    run="$work/run-$from"
    mkdir "$run" && cp "$src/examples/sample.gdb" "$run/" || fail "cannot fill $run"
    (
        cd "$run" || exit 1
        "$bin/lxport" sample.gdb/s/n > structure.out 2>&1; echo "lxport $?" > status
        "$bin/lxport" sample.gdb/n > sample.cdf 2>> status; echo "lxport $?" >> status
        "$bin/memosplit" sample.cdf sample.mdf > split.out 2>&1; echo "memosplit $?" >> status
        if [ -n "$forms" ]; then
            "$bin/lxport" --xlsx sample.gdb > sample.xlsx 2>> status; echo "lxport $?" >> status
            "$bin/lxport" --xlsx --replace sample.gdb sample.xlsx back.gdb 2>> status
            echo "lxport $?" >> status
        fi
    )
done
printf 'lxport 0\nlxport 0\nmemosplit 0\n' > "$work/statuses"
[ -n "$forms" ] && printf 'lxport 0\nlxport 0\n' >> "$work/statuses"
for from in root dest; do
    (cd "$work/run-build" && find . -type f | sort | while IFS= read -r f; do
        [ "$f" = ./sample.xlsx ] || cmp -s "$f" "../run-$from/$f" || echo "$f"
    done) > "$work/differ"
    [ -s "$work/differ" ] && { cat "$work/differ"; fail "the $from programs differ from the built ones"; }
    [ "$(list_files "$work/run-$from")" = "$(list_files "$work/run-build")" ] \
        || fail "$from: file lists differ"
    cmp -s "$work/statuses" "$work/run-$from/status" \
        || { cat "$work/run-$from/status"; fail "$from: exit statuses"; }
done
[ -s "$work/run-root/note1.ntf" ] || fail "memosplit made no note file"
[ -z "$forms" ] || [ -s "$work/run-root/back.gdb" ] || fail "no database back from the workbook"
echo "package $(basename "$deb") installs and runs"
