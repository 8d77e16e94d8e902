# Front door of the build: every target installs what is missing first.
VERSION ?= dev
JOBS    ?= $(shell nproc)
BUILD   ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?=
# fuzz-run: seconds per target, and how many targets run at once.
SECONDS ?= 60
FUZZ_PARALLEL ?= $(JOBS)
PREFIX  ?= /usr/local
# The recursive make of CMake's Makefile generator prints no directory lines.
QUIET_BUILD = $$(test -f $(1)/Makefile && echo -- --no-print-directory)

.PHONY: all deps build test test-sanitize fuzz fuzz-run demo bench vendor screenshot clean

all: build

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUARN_VERSION="$(VERSION)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(call QUIET_BUILD,$(BUILD))

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUARN_SANITIZE=ON -DQUARN_VERSION="$(VERSION)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) $(call QUIET_BUILD,$(SANITIZE_BUILD))
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit

# The fuzz targets (fuzz/), instrumented for libFuzzer, in $(FUZZ_BUILD)/fuzz-bin.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUARN_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz $(call QUIET_BUILD,$(FUZZ_BUILD))

# Runs every fuzz target for $(SECONDS) seconds from the committed corpora;
# new inputs and crash artifacts stay under $(FUZZ_BUILD)/fuzz-work.
fuzz-run: fuzz
	@scripts/fuzz-run.sh $(FUZZ_BUILD) $(SECONDS) $(FUZZ_PARALLEL)

demo: build
	@scripts/demo.sh $(BUILD)/bin

bench: build
	@if ls bench/*/run.sh >/dev/null 2>&1; then for b in bench/*/run.sh; do $$b $(BUILD)/bin || exit 1; done; else echo "no benchmarks yet"; fi

vendor:
	@scripts/vendor.sh

# The viewer's picture in the README, from the demo bundle.
screenshot: build
	@scripts/screenshot.sh $(BUILD)/bin

# Installation under PREFIX (default /usr/local), staged under DESTDIR when
# set; uninstall removes what the installs from $(BUILD) put there.
.PHONY: install uninstall package
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

QUARN_INSTALL_RECORD ?= $(BUILD)/quarn_install_record.txt
uninstall:
	@cmake -DQUARN_INSTALL_RECORD="$(QUARN_INSTALL_RECORD)" -P cmake/uninstall.cmake

# The Debian package quarn_<version>_<arch>.deb, in $(BUILD).
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
