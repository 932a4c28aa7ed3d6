#!/usr/bin/env bash
# Installs the Debian packages a step needs, skipping those already present.
#   install-deps.sh build   what `make` needs (host tool, module cross build)
#   install-deps.sh check   what `make check` needs on top (tests, browser, Wine)
#   install-deps.sh fuzz    what `make fuzz` needs (build, plus clang and libFuzzer)
#   install-deps.sh gallery what `make gallery` needs (build, plus Chromium, Node.js and the faces)
#   install-deps.sh bench   what `make bench` needs on top of the build (nginx and wrk, to
#                           set skin serve beside)
set -euo pipefail

build_pkgs=(
  cmake ninja-build g++ make pkg-config
  libboost-dev  # skin serve: Boost.Beast and Boost.Asio (header-only)
  libgtest-dev libcpp-httplib-dev  # the serve socket tests use its client
  nlohmann-json3-dev  # the tests parse the tool's JSON with it
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  libgif-dev libfreetype-dev
)
# clang with its runtimes (libFuzzer, ASan, UBSan) for the sanitizer tree.
fuzz_pkgs=(clang libclang-rt-dev)
# The faces the pages name (Wine's Tahoma, IPA P Gothic for MS P Gothic, Nanum for the
# Korean faces), for the gallery's Chromium (tools/gallery/fonts.mjs); fc-match checks them.
gallery_pkgs=(chromium nodejs npm fontconfig fonts-wine fonts-ipafont-gothic fonts-nanum)
bench_pkgs=(nginx wrk)
check_pkgs=(
  "${fuzz_pkgs[@]}"
  "${gallery_pkgs[@]}"
  python3 python3-pefile
  wine64 wine
  chromium
  nodejs npm
  fonts-liberation fonts-dejavu-core fonts-ipafont-gothic fonts-nanum  # gifgen's captions (reproduction test)
  clang-format  # the format check of our C++ (tests/style)
  clang clang-tools lld llvm  # the second toolchain (clang-cl, lld-link, llvm-rc), llvm-readobj
  osslsigncode openssl      # the signed release and its test (a throwaway certificate)
)

case "${1:-}" in
  build) want=("${build_pkgs[@]}") ;;
  check) want=("${build_pkgs[@]}" "${check_pkgs[@]}") ;;
  fuzz) want=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  gallery) want=("${build_pkgs[@]}" "${gallery_pkgs[@]}") ;;
  bench) want=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "usage: $0 build|check|fuzz|gallery|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm ships with a non-Debian Node.js on some machines: accept any working node/npm.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
