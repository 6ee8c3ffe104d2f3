# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# One entry point for a fresh machine: each target installs the Debian packages it
# needs when they are missing, configures, builds and runs.

# The default Qt (6) builds in $(BUILD), Qt 5 in $(BUILD_QT5); make test builds,
# tests and installs both, make demo only the first.
BUILD     ?= build
BUILD_QT5 ?= build-qt5
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

# What building the library and the demo needs, per Qt major; the library itself
# needs no private Qt headers. Qt SQL's headers come with the Qt dev packages, its
# SQLite driver (the demo's --db history) with libqt*sql*-sqlite.
QT6_PACKAGES = cmake make g++ pkg-config fonts-dejavu-core libxcb1-dev libpsl-dev publicsuffix \
            qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6 qt6-tools-dev qt6-l10n-tools \
            libqt6sql6-sqlite
QT5_PACKAGES = cmake make g++ pkg-config fonts-dejavu-core libpsl-dev publicsuffix \
            qtbase5-dev qtbase5-dev-tools libqt5svg5 libqt5x11extras5-dev qttools5-dev qttools5-dev-tools \
            libqt5sql5-sqlite
# What the tests need beyond that: some reach into Qt's private headers.
TEST_PACKAGES = zlib1g-dev qtbase5-private-dev qt6-base-private-dev \
            xvfb xauth dbus at-spi2-core python3-pyatspi
PACKAGES  = $(QT6_PACKAGES) $(QT5_PACKAGES) $(TEST_PACKAGES)
# The licence check, the ABI check and the API reference.
LINT_PACKAGES = reuse
ABI_PACKAGES = abigail-tools
DOCS_PACKAGES = doxygen qhelpgenerator-qt5
BENCH_PACKAGES = libbenchmark-dev
SANITIZE_PACKAGES = clang libclang-rt-14-dev
# The Windows cross-build and wine; wine32 runs the 32-bit programs (architecture i386).
WINDOWS_PACKAGES = cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 xvfb xauth
WINDOWS_32BIT_PACKAGES = wine32:i386
# Seconds each fuzz target runs in make fuzz; they all run at once.
FUZZ_SECONDS ?= 600

# Not root: apt-get runs through sudo (see the README for a machine without it).
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# apt-get runs only when something is missing, so a prepared machine starts at once.
define install_packages
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
endef

.PHONY: all deps demo-deps configure configure-qt5 build build-qt5 test demo sanitize fuzz bench \
        test-windows translations-update lint abi-check abi-baseline docs pictures clean

all: build

deps:
	$(call install_packages,$(PACKAGES))

demo-deps:
	$(call install_packages,$(QT6_PACKAGES))

# The Qt 6 build's package test installs the Qt 5 build beside it in one prefix.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_QT_MAJOR_VERSION=6 -DBUILD_TESTING=ON \
		-DKIV_PACKAGE_TEST_BUILDS=$(abspath $(BUILD_QT5)) $(CMAKE_ARGS)

configure-qt5: deps
	cmake -S . -B $(BUILD_QT5) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_QT_MAJOR_VERSION=5 -DBUILD_TESTING=ON $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-qt5: configure-qt5
	cmake --build $(BUILD_QT5) -j $(JOBS)

test: build-qt5 build
	cd $(BUILD_QT5) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo chat window on the display; without one, drawn offscreen into a PNG.
# Only the library and the demo are built, in a folder of their own.
DEMO_BUILD ?= build-demo
demo: demo-deps
	cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_QT_MAJOR_VERSION=6 -DBUILD_TESTING=OFF $(CMAKE_ARGS)
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target chatdemo
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(DEMO_BUILD)/bin/chatdemo; \
	else \
		echo "No display: drawing the demo window offscreen."; \
		QT_QPA_PLATFORM=offscreen $(DEMO_BUILD)/bin/chatdemo --screenshot $(DEMO_BUILD)/chatdemo.png; \
	fi

# Every test again, built with clang under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; any report fails the run.
sanitize: deps
	$(call install_packages,$(SANITIZE_PACKAGES))
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# The fuzz targets (tests/fuzz), built with clang, libFuzzer and the sanitizers in
# build-fuzz/, all run at once for FUZZ_SECONDS each; a crash, leak, hang or
# memory blow-up fails the run. Findings land in build-fuzz/fuzz/artifacts/.
fuzz: deps
	$(call install_packages,$(SANITIZE_PACKAGES))
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The Qt-free parts (loader layer, registry, objbase) cross-compiled for 64-bit and
# 32-bit Windows in build-win64/ and build-win32/, their tests run under wine. Where
# wine cannot run here, one line says so and everything is still built.
test-windows:
	$(call install_packages,$(WINDOWS_PACKAGES))
	@dpkg --print-foreign-architectures | grep -qx i386 || \
		{ $(SUDO) dpkg --add-architecture i386 && $(SUDO) apt-get update; } || \
		echo "test-windows: cannot add the i386 architecture; wine32 is not installed."
	-$(call install_packages,$(WINDOWS_32BIT_PACKAGES))
	JOBS=$(JOBS) tests/windows/run.sh

# Every benchmark beside its stock-Qt baseline, measured in the same process, in a
# Release build of its own; Google Benchmark's JSON goes to $(BENCH_BUILD)/results.json.
BENCH_BUILD ?= $(BUILD)/bench
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
bench: deps
	$(call install_packages,$(BENCH_PACKAGES))
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON -DBUILD_TESTING=OFF -DKIV_BUILD_EXAMPLES=OFF $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kivbench
	$(BENCH_BUILD)/bin/kivbench $(BENCH_ARGS) --benchmark_out=$(BENCH_BUILD)/results.json --benchmark_out_format=json

# The .ts sources from the library's code; then translate what lupdate marks
# unfinished (Qt Linguist, or by hand).
translations-update:
	$(call install_packages,qt6-l10n-tools)
	/usr/lib/qt6/bin/lupdate -no-obsolete -locations none src include -ts translations/*.ts

# The licence and copyright of every file (REUSE).
lint:
	$(call install_packages,$(LINT_PACKAGES))
	reuse lint

# The installed libraries of both builds against the ABI of 1.0.0 (abi/); run
# after make test. Any change that breaks a 1.x client fails.
abi-check: build build-qt5
	$(call install_packages,$(ABI_PACKAGES))
	abi/check.sh $(BUILD) $(BUILD_QT5)

# Writes abi/ anew from the current builds: only when SOVERSION moves.
abi-baseline: build build-qt5
	$(call install_packages,$(ABI_PACKAGES))
	abi/check.sh --write $(BUILD) $(BUILD_QT5)

# The API reference (Doxygen) in $(BUILD)/docs/html, and a Qt help file beside it
# when qhelpgenerator is there; an undocumented public member fails.
docs: configure
	$(call install_packages,$(DOCS_PACKAGES))
	cmake --build $(BUILD) --target docs

# The README's pictures of the demo, drawn anew from the current demo.
pictures: demo-deps
	cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_QT_MAJOR_VERSION=6 -DBUILD_TESTING=OFF $(CMAKE_ARGS)
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target chatdemo
	examples/chatdemo/pictures.sh $(DEMO_BUILD)/bin/chatdemo docs

clean:
	rm -rf $(BUILD) $(BUILD_QT5) $(DEMO_BUILD) build-sanitize build-fuzz build-win64 build-win32
