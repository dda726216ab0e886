#!/usr/bin/env bash
# Formats the project's own sources: C++ with clang-format (.clang-format, the framework's
# style), the page's TypeScript and scripts with prettier (page/.prettierrc.json).
# --check lists the files that differ and fails instead of rewriting them. Needs clang-format
# and the page's own prettier (page/node_modules, from scripts/setup.sh), nothing else.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prettier="$here/page/node_modules/.bin/prettier"
if ! command -v clang-format >/dev/null || [ ! -x "$prettier" ]; then
  echo "format.sh needs clang-format and page/node_modules (run scripts/setup.sh)" >&2
  exit 2
fi

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
fi

cd "$here"
mapfile -t cpp_files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                      'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp' 'bench/*.h')
status=0
if [ $check -eq 1 ]; then
  clang-format --dry-run --Werror "${cpp_files[@]}" || status=1
  (cd page && "$prettier" --check src tests e2e bench) || status=1
else
  clang-format -i "${cpp_files[@]}"
  (cd page && "$prettier" --write --log-level warn src tests e2e bench)
fi
exit $status
