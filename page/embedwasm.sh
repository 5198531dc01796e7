#!/bin/sh
# The module's code as a script that the page loads before the module:
#   embedwasm.sh lxport.wasm lxport-wasm.js
# It sets LxportWasm to the code in base64, which the page decodes and
# hands to the module, so that nothing is fetched.
set -e
{
    printf '// lxport compiled for the browser: the module'"'"'s code in base64.\nvar LxportWasm = "'
    base64 -w0 "$1"
    printf '";\n'
} > "$2.tmp"
mv "$2.tmp" "$2"
