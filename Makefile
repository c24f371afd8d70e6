# Pelmora: `make run` opens the window, `make test` runs every test (what CI runs); both install
# what is missing first. `make check` is the quick loop: the build and its tests, nothing
# installed, no sanitizers, no Wine. `make deps` installs everything `make test` needs.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# WERROR=ON fails a build on any warning in our code (make test sets it); OFF stops that; unset,
# a build keeps what it was configured with.
WERROR     ?=
configure   = cmake -S . -B $(1) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
              $(if $(WERROR),-DPELMORA_WERROR=$(WERROR)) $(2)

.PHONY: all deps build check test test-asan test-fuzz test-windows windows package-windows run \
        bench fuzz install package clean

all: build

deps:
	bash scripts/install-deps.sh build fuzz windows

# Asks dpkg whether a package is missing (a fraction of a second); apt runs only for one that is.
build:
	bash scripts/install-deps.sh build
	$(call configure,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

# Configures only a new build folder, or for a WERROR given; the build itself reruns CMake when
# its files change.
check:
	@test -f $(BUILD)/CMakeCache.txt -a -z "$(WERROR)" || $(call configure,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every test again under AddressSanitizer (leaks included) and UBSan.
test-asan:
	bash scripts/install-deps.sh build
	$(call configure,$(ASAN_BUILD),-DPELMORA_SANITIZE=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The build's tests, the sanitizer build's, every fuzz target briefly over its seeds, and last
# the Windows build under Wine. The three builds fail on a warning here, as in CI.
test: WERROR = ON
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan WERROR=$(WERROR)
	FUZZ_BUILD_JOBS=$(JOBS) bash scripts/fuzz.sh 10
	PELMORA_WERROR=$(WERROR) bash scripts/test-windows.sh $(BUILD) $(WINDOWS_BUILD) $(JOBS)

# The engine's libraries, lumxml.exe, pelmora-feed.exe, the window pelmora.exe and their tests
# for 64-bit Windows.
windows:
	bash scripts/install-deps.sh windows
	bash scripts/build-windows.sh $(WINDOWS_BUILD) $(JOBS)

# build-windows/pelmora-0.1.0-win64.msi, which installs the three programs into Program Files
# with a Start-menu shortcut, and build-windows/pelmora-0.1.0-win64.zip: the three programs and
# the engine with its headers, CMake package and pkg-config file.
package-windows: windows
	cmake --build $(WINDOWS_BUILD) --target package
	cmake --build $(WINDOWS_BUILD) --target msi

# The Windows tests alone, under Wine, the tools compared with the Linux ones.
test-windows: build
	bash scripts/test-windows.sh $(BUILD) $(WINDOWS_BUILD) $(JOBS)

run: build
	bash scripts/run-window.sh $(BUILD)

# The programs, desktop entry, icons, man pages and the engine library under PREFIX
# (DESTDIR=... stages them elsewhere).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages pelmora and pelmora-xml-dev, written into $(BUILD).
package: build
	cmake --build $(BUILD) --target package

# Loading and saving speed against other XML libraries, and the linear-cost figures.
bench:
	bash scripts/bench.sh

# Every fuzz target for FUZZ_SECONDS each (default 60), FUZZ_JOBS of them at a time (default 1);
# fails on any crash, leak or timeout.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
fuzz:
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD)
