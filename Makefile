# `make`        builds build/skin (the tool) and build/VDSkin.dll (the module), then verifies it
# `make check`  installs what the tests need and runs every test
#
# Both install missing Debian packages first (scripts/install-deps.sh).

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SKIN     := $(BUILD)/skin
MODULE   := $(BUILD)/VDSkin.dll
LOCALES  := EN_US ES_LA JP_JP KO_KR PT_BR
SOURCES  := $(shell find $(LOCALES) -type f 2>/dev/null)

.PHONY: all deps check check-deps tool module test-cpp test-pe test-wine test-fixture test-browser bench clean
.PHONY: fuzz test-sanitize test-fuzz

all: $(MODULE)

deps:
	@scripts/install-deps.sh build

check-deps:
	@scripts/install-deps.sh check

$(BUILD)/host/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

tool: $(BUILD)/host/CMakeCache.txt
	cmake --build $(BUILD)/host -j $(JOBS)
	@ln -sf host/skin $(SKIN)

$(SKIN): tool

# The module: stage the locale folders, write the resource script, cross-link, verify.
module: $(MODULE)
$(MODULE): tool $(SOURCES) module/CMakeLists.txt $(wildcard module/*)
	scripts/build-module.sh $(BUILD)

check: check-deps all test-cpp test-pe test-wine test-fixture test-browser test-sanitize test-fuzz

test-cpp: tool
	cd $(BUILD)/host && ctest --output-on-failure -j $(JOBS)

test-pe: $(MODULE)
	@if [ -x tests/pe/run.sh ]; then tests/pe/run.sh $(BUILD); else echo "(no PE reader tests yet)"; fi

test-wine: $(MODULE)
	@if [ -x tests/wine/run.sh ]; then tests/wine/run.sh $(BUILD); else echo "(no Wine tests yet)"; fi

# The whole module pipeline over a generated tree of about 300 files.
test-fixture: tool
	tests/fixtures/run.sh $(BUILD)

test-browser: $(MODULE)
	@if [ -x tests/browser/run.sh ]; then tests/browser/run.sh $(BUILD); else echo "(no browser tests yet)"; fi

# The sanitizer tree (clang, ASan + UBSan, -O1) in $(BUILD)/asan: the test
# suite under it, and each fuzz target briefly (FUZZ_CHECK_SECONDS each).
FUZZ_SECONDS       ?= 60
FUZZ_CHECK_SECONDS ?= 15
test-sanitize: check-deps
	scripts/sanitize.sh test $(BUILD)

test-fuzz: check-deps $(MODULE)
	FUZZ_FRESH=1 scripts/fuzz.sh $(BUILD) $(FUZZ_CHECK_SECONDS)

# Every fuzz target for FUZZ_SECONDS each; fails on a crash.
fuzz: $(MODULE)
	@scripts/install-deps.sh fuzz
	scripts/fuzz.sh $(BUILD) $(FUZZ_SECONDS)

bench: all
	@[ -x tests/bench/run.sh ] && tests/bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
