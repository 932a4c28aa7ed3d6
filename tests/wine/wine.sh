# Sourced by the Wine test scripts: finds Wine and says how a prefix is made.
#   wine, wineserver    the programs
#   make_prefix DIR     boots a prefix in DIR (headless) with mshtml enabled,
#                       so that Wine's res: protocol is registered in it, and
#                       fails when it is not; mscoree stays off (no Mono).
# Debian 12 has no wine64 on PATH: `wine` (package wine) starts
# /usr/lib/wine/wine64 (package wine64), which also works on its own.
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "Wine is not installed" >&2; exit 2; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

make_prefix() {
  local dir=$1
  WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=" DISPLAY= \
    "$wine" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$dir "$wineserver" -w >/dev/null 2>&1 || true
  grep -qi 'PROTOCOLS\\\\Handler\\\\res\]' "$dir/system.reg" 2>/dev/null || {
    echo "the Wine prefix $dir has no res: protocol (was it made with mshtml disabled?)" >&2
    return 1
  }
}
