#!/usr/bin/env bash
# Holds the includes of src/ to the floors of docs/architecture.md: a file may
# include its own folder and the folders its floor's row allows. The per-OS
# halves of a floor live in its linux/ and win32/ folders: only the files
# there include the operating system's headers (and only in a floor marked as
# reaching it), only they include a per-OS header, and a half never includes
# the other host's. Prints each include against the plan and fails when there
# is one.
#
#   tests/architecture/check_includes.sh [PLAN] [SOURCE_DIR]
#
# PLAN defaults to docs/architecture.md, SOURCE_DIR to src, both in the
# repository this script is in.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/../.." && pwd)
plan=${1:-$root/docs/architecture.md}
src=${2:-$root/src}

# The floors' rows: | `folder/` | holds | yes/no | a, b, c |
declare -A allowed os_ok
while IFS='|' read -r _ folder _ os may _; do
  folder=${folder//[\` \/]/}
  [[ -n $folder ]] || continue
  allowed[$folder]=" $(echo "$may" | tr ',' ' ' | xargs) "
  os_ok[$folder]=$(echo "$os" | xargs)
done < <(sed -n '/<!-- floors/,/<!-- \/floors/p' "$plan" | grep '^| `')

if [[ ${#allowed[@]} -eq 0 ]]; then
  echo "no floors table in $plan"
  exit 1
fi

# Headers of the operating system (C and C++ standard headers are not).
os_header='^#include <(unistd|fcntl|dirent|poll|termios|pwd|grp|dlfcn|spawn|sched|pthread|windows|winsock2|ws2tcpip|io|direct|shlobj|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+)\.h>'

faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}

while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  if [[ -z ${allowed[$folder]+set} ]]; then
    fault "$rel: the folder $folder/ has no floor in $plan"
    continue
  fi
  # The host a file is written for: linux or win32 in FOLDER/HOST/..., else none.
  host=
  [[ $rel =~ ^[a-z0-9_]+/(linux|win32)/ ]] && host=${BASH_REMATCH[1]}
  while IFS=: read -r line text; do
    if [[ $text =~ ^#include\ \"([a-z0-9_]+)/(linux|win32)/ ]] && [[ ${os_ok[$folder]} != yes ]]; then
      fault "$rel:$line: $text: $folder/ does not reach the operating system, nor its per-OS headers"
    elif [[ $text =~ ^#include\ \"([a-z0-9_]+)/(linux|win32)/ ]] && [[ -z $host ]]; then
      fault "$rel:$line: $text: only a per-OS folder includes a per-OS header"
    elif [[ $text =~ ^#include\ \"([a-z0-9_]+)/(linux|win32)/ ]] && [[ ${BASH_REMATCH[2]} != "$host" ]]; then
      fault "$rel:$line: $text: the $host/ half includes a ${BASH_REMATCH[2]}/ header"
    elif [[ $text =~ ^#include\ \"([a-z0-9_]+)/ ]]; then
      target=${BASH_REMATCH[1]}
      if [[ $target != "$folder" && ${allowed[$folder]} != *" $target "* ]]; then
        fault "$rel:$line: $text: $folder/ may not include $target/"
      fi
    elif [[ $text =~ $os_header ]] && [[ ${os_ok[$folder]} != yes ]]; then
      fault "$rel:$line: $text: $folder/ does not reach the operating system"
    elif [[ $text =~ $os_header ]] && [[ -z $host ]]; then
      fault "$rel:$line: $text: only the per-OS folders of $folder/ include the operating system's headers"
    fi
  done < <(grep -n '^#include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cc' \) | sort)

if [[ $faults -gt 0 ]]; then
  echo "$faults include(s) against the plan of $plan"
  exit 1
fi
echo "every include of $src keeps to the plan"
