#!/usr/bin/env bash
# Fails unless the Windows program imports only DLLs that every Windows
# has: the system's own (KERNEL32, ADVAPI32, SHELL32 and the like) and its C
# runtime (msvcrt, or the UCRT's ucrtbase and api-ms-win-crt-*). Any other
# DLL would have to be shipped beside Tabrix.exe, and without it the program
# does not start.
#
#   tests/package/windows_imports.sh build/windows/Tabrix.exe
set -euo pipefail
program=${1:?usage: windows_imports.sh PROGRAM.exe}
objdump=x86_64-w64-mingw32-objdump

imports=$("$objdump" -p "$program" | awk '$1 == "DLL" && $2 == "Name:" { print $3 }')
if [ -z "$imports" ]; then
  echo "windows_imports.sh: $program shows no import table" >&2
  exit 1
fi
foreign=()
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | advapi32.dll | shell32.dll | user32.dll | bcrypt.dll | ws2_32.dll | \
      ntdll.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) foreign+=("$dll") ;;
  esac
done <<<"$imports"
if [ ${#foreign[@]} -gt 0 ]; then
  echo "windows_imports.sh: $program imports DLLs that Windows does not ship: ${foreign[*]}" >&2
  exit 1
fi
echo "$program imports only Windows' own DLLs: $(echo $imports)"
