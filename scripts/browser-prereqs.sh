# What every run of the pages in Chromium needs, checked before it starts (sourced by
# tests/browser/run.sh and tools/gallery/run.sh):
#   . scripts/browser-prereqs.sh; browser_prereqs NAME BUILD
# fails (exit 2, the message prefixed with NAME) when node, npm, Debian's Chromium, the built
# tool or module is missing; runs `npm ci` when node_modules is missing or older than the
# lock file or package.json. Never lets a package download a browser of its own.
browser_prereqs() {
  local name="$1" build="$2" f
  _prereq_fail() { echo "$name: $*" >&2; exit 2; }
  command -v node >/dev/null || _prereq_fail "node is not installed"
  command -v npm >/dev/null || _prereq_fail "npm is not installed"
  [ -x "${KX_CHROMIUM:-/usr/bin/chromium}" ] || _prereq_fail "${KX_CHROMIUM:-/usr/bin/chromium} is missing (apt-get install chromium)"
  for f in skin VDSkin.dll; do
    [ -e "$build/$f" ] || _prereq_fail "$build/$f is missing: run make first"
  done
  export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
  if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ] \
     || [ package.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error || _prereq_fail "npm ci failed"
  fi
}
