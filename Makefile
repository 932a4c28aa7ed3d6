# `make`          builds build/skin (the tool) and build/VDSkin.dll (the module), then verifies it
# `make check`    installs what the tests need and runs every test (independent steps side by
#                 side, a summary at the end; tests/check.sh)
# `make release`  build/release/VDSkin.dll, signed (VDSKIN_SIGN_CERT, VDSKIN_SIGN_KEY: see scripts/release.sh)
# `make bench`    prints the build, inspection, serving and page-load figures
# `make preview`  builds, then serves the preview with live reload on PREVIEW_PORT (8023)
# `make gallery`  pictures and records every state of every page of every locale and compares
#                 them with the baselines: build/gallery/index.html
# `make gallery-accept`  the same, then the pictures and records that differ become the baselines
#
# Both `make` and `make check` install missing Debian packages first (scripts/install-deps.sh).
#
# The host tools are a file with real prerequisites; the module step decides
# from the content of its sources (scripts/module-if-changed.sh), not their
# times, so an edit saved during a build or in the clock tick of the last one
# is never missed: a `make` with nothing changed costs a content check of a
# few milliseconds, and a changed page runs the module step alone (stage,
# resource script, link, verify).

# No built-in rules: make would otherwise search them for each of the
# hundreds of source files below, which costs more than the rest together.
MAKEFLAGS += --no-builtin-rules
.SUFFIXES:

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SKIN     := $(BUILD)/skin
MODULE   := $(BUILD)/VDSkin.dll
# Written after every successful build of the host tools: the host build has
# many outputs, and the skin binary alone is not relinked when, say, only a
# test changes.
TOOL_STAMP := $(BUILD)/host/.built
DEPS_STAMP := $(BUILD)/.deps-build

# The locale folders come from the tool's inventory (`skin inventory
# --locales`), written into BUILD/locales.mk whenever the tool is rebuilt;
# make reads it again after writing it. With SHARED/ (files kept once for
# every locale, written into each folder by staging) they are the module's
# sources. Folders are prerequisites too: a folder's time changes when a
# file in it comes or goes.
LOCALES_MK := $(BUILD)/locales.mk
ifneq ($(filter-out clean deps check-deps,$(or $(MAKECMDGOALS),all)),)
-include $(LOCALES_MK)
endif
# The module's sources: read by the module step itself, by content.
MODULE_SOURCES := $(wildcard $(LOCALES) SHARED)
# What the host build (CMake: tool, tests, image generator, benchmarks) reads.
TOOL_SOURCES := CMakeLists.txt $(shell find tools tests -type f \( -name '*.cpp' -o -name '*.h' \
  -o -name '*.cc' -o -name '*.hpp' -o -name '*.cmake' -o -name CMakeLists.txt -o -name '*.in' \) \
  -not -path '*/node_modules/*' 2>/dev/null)
MODULE_INPUTS := module cmake scripts/build-module.sh

# A build folder whose host tree was configured from another checkout (one that
# was copied or moved) is configured afresh: its cache names the old sources.
HOST_CACHE_HOME := $(shell sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' $(BUILD)/host/CMakeCache.txt 2>/dev/null)
ifneq ($(HOST_CACHE_HOME),)
ifneq ($(realpath $(HOST_CACHE_HOME)),$(realpath $(CURDIR)))
$(shell rm -rf $(BUILD)/host $(BUILD)/skin)
endif
endif

.PHONY: FORCE all deps check check-deps tool module release bench preview clean wine-prefix \
  test-cpp test-style test-pe test-wine test-res test-fixture test-build test-browser test-clangcl test-release \
  fuzz test-sanitize test-fuzz gallery gallery-accept

all: $(MODULE)

# Build packages: checked once, then again only when the list changes.
deps: $(DEPS_STAMP)
$(DEPS_STAMP): scripts/install-deps.sh
	@bash scripts/install-deps.sh build
	@mkdir -p $(@D) && touch $@

check-deps:
	@bash scripts/install-deps.sh check

$(BUILD)/host/CMakeCache.txt: | $(DEPS_STAMP)
	cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

tool: $(TOOL_STAMP)
$(TOOL_STAMP): $(TOOL_SOURCES) | $(BUILD)/host/CMakeCache.txt
	cmake --build $(BUILD)/host -j $(JOBS)
	@ln -sf host/skin $(SKIN)
	@touch $@
$(SKIN): $(TOOL_STAMP)

$(LOCALES_MK): $(TOOL_STAMP)
	@locales=$$($(SKIN) inventory --locales) && [ -n "$$locales" ] && \
	  echo "LOCALES := "$$locales >$@.tmp && mv -f $@.tmp $@

# The module: stage the locale folders, write the resource script, cross-link,
# verify; asked every time, done only when the inputs' content differs from the
# last good build's (the module's time is not what decides).
module: $(MODULE)
$(MODULE): $(TOOL_STAMP) FORCE
	@bash scripts/module-if-changed.sh $(BUILD) $(MODULE_SOURCES) $(MODULE_INPUTS)
FORCE:

# Signed release build (scripts/release.sh says which settings it reads).
release: $(TOOL_STAMP)
	@bash scripts/release.sh $(BUILD)

# Test steps are run through bash: a script that lost its run bit still runs,
# and one that is missing fails the step. After the packages and the build,
# tests/check.sh runs every test-* step below (each by make), the independent
# ones side by side, and ends with a summary of them.
check: check-deps all
	@MAKE="$(MAKE)" bash tests/check.sh $(BUILD)

# A test that skips itself (say, for a missing font) fails the step too.
test-cpp: $(TOOL_STAMP)
	@cd $(BUILD)/host && { ctest --output-on-failure --no-tests=error -j $(JOBS) >ctest.log 2>&1; \
	  status=$$?; cat ctest.log; \
	  if grep -q '(Skipped)' ctest.log; then \
	    echo "test-cpp: tests were skipped (above): a test that cannot run fails the check" >&2; exit 1; fi; \
	  exit $$status; }

# The C++ habits: clang-format over all our C++, warnings as errors in the host
# build; each shown to fail on a scratch copy (a mis-formatted line, an unused variable).
test-style: $(TOOL_STAMP)
	bash tests/style/run.sh $(BUILD)

test-pe: $(MODULE)
	bash tests/pe/run.sh $(BUILD)

# Every Wine step shares one prefix in BUILD, made once with mshtml enabled
# (Wine's res: protocol; booting a fresh prefix costs more than the tests).
WINE_PREFIX := $(abspath $(BUILD))/wine/prefix
WINE_READY  := $(WINE_PREFIX)/.kx-ready
wine-prefix: $(WINE_READY)
$(WINE_READY):
	@bash tests/wine/prefix.sh $(WINE_PREFIX)

test-wine: $(MODULE) $(WINE_READY)
	WINEPREFIX=$(WINE_PREFIX) bash tests/wine/run.sh $(BUILD)

# Wine's own res: protocol as a second client: every reference fetched.
test-res: $(MODULE) $(WINE_READY)
	WINEPREFIX=$(WINE_PREFIX) bash tests/wine/res.sh $(BUILD)

# The whole module pipeline over a generated tree of about 300 files.
test-fixture: $(TOOL_STAMP) $(WINE_READY)
	WINEPREFIX=$(WINE_PREFIX) bash tests/fixtures/run.sh $(BUILD)

# The module step never misses an edit: edits during and right after a build, a moved checkout.
test-build: $(TOOL_STAMP)
	bash tests/build/edits.sh $(BUILD)

# The module built a second way: clang-cl, llvm-rc and lld-link, then verified.
test-clangcl: $(MODULE) $(WINE_READY)
	WINEPREFIX=$(WINE_PREFIX) bash tests/pe/clangcl.sh $(BUILD)

# A release signed with a throwaway certificate, checked by osslsigncode and verify.
test-release: $(TOOL_STAMP)
	bash tests/pe/release.sh $(BUILD)

test-browser: $(MODULE)
	bash tests/browser/run.sh $(BUILD)

# The sanitizer tree (clang, ASan + UBSan, -O1) in $(BUILD)/asan: the test
# suite under it, and each fuzz target briefly (FUZZ_CHECK_SECONDS each, the
# targets side by side, one a core: about 30 s for the twelve on two cores).
FUZZ_SECONDS       ?= 60
FUZZ_CHECK_SECONDS ?= 3
test-sanitize: check-deps
	bash scripts/sanitize.sh test $(BUILD)

test-fuzz: check-deps $(MODULE)
	FUZZ_FRESH=1 bash scripts/fuzz.sh $(BUILD) $(FUZZ_CHECK_SECONDS)

# Every fuzz target for FUZZ_SECONDS each; fails on a crash.
fuzz: $(MODULE)
	@bash scripts/install-deps.sh fuzz
	bash scripts/fuzz.sh $(BUILD) $(FUZZ_SECONDS)

bench: all
	@bash scripts/install-deps.sh bench
	bash tests/bench/run.sh $(BUILD)

# The preview with live reload: the console simulator on 127.0.0.1:PREVIEW_PORT, the module
# rebuilt and every open window reloaded on each save of a source. Sources that do not build
# still start it (with the last module built) and the shell page shows what is wrong.
PREVIEW_PORT ?= 8023
preview: $(TOOL_STAMP)
	@$(MAKE) --no-print-directory $(MODULE) || \
	  { [ -f $(MODULE) ] && echo "preview: the sources do not build (above); serving the last module built"; }
	$(SKIN) serve $(MODULE) --preview --watch --port $(PREVIEW_PORT)

# Every written page of every locale folder, opened through the preview as the console
# would open it, pictured and recorded in headless Chromium, and compared with the baselines:
# BUILD/gallery (index.html, the PNGs and records).
gallery: $(MODULE)
	@bash scripts/install-deps.sh gallery
	bash tools/gallery/run.sh $(BUILD)

# The gallery's pictures and records, after a reviewed change, as the baselines its test compares with.
gallery-accept: $(MODULE)
	@bash scripts/install-deps.sh gallery
	bash tools/gallery/run.sh $(BUILD) --accept

clean:
	rm -rf $(BUILD)
