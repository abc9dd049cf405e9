# Entry points. `make test` is what CI runs; `make run` builds and starts the program.
BUILD      ?= build
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# 1: `make test` also installs the .deb into a fresh Debian 12 chroot (root, network, minutes).
TONECAST_CHROOT_TEST ?= 0
CMAKE_FLAGS ?=
PREFIX     ?= /usr/local

.PHONY: deps build run test test-unit test-tsan bench fuzz clean install deb test-deb-chroot

deps:
	scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-program $(BUILD)/program

test: build
	$(MAKE) --no-print-directory test-unit test-tsan

test-unit:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300 \
	  $(if $(filter 1,$(TONECAST_CHROOT_TEST)),,-LE '^chroot$$')

# The Debian package installed and run in a fresh Debian 12 chroot (needs root).
test-deb-chroot: build
	ctest --test-dir $(BUILD) -L '^chroot$$' --output-on-failure

# The thread-heavy suites again, under ThreadSanitizer (clang).
test-tsan:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(TSAN_BUILD) -G Ninja \
	  -DTONECAST_SANITIZE=thread -DTONECAST_GUI=OFF -DTONECAST_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tsan_suites
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_BUILD) -L tsan --output-on-failure -j $(JOBS) --timeout 600

# The program folder under $(PREFIX)/lib/tonecast, `wavecast` in $(PREFIX)/bin, and the
# desktop entry, icons, metainfo, man page and completion under $(PREFIX)/share.
# DESTDIR stages the installation elsewhere, as usual.
install: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target installable
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built by CPack: $(BUILD)/tonecast_<version>_<arch>.deb.
deb: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target installable
	cd $(BUILD) && cpack -G DEB

bench: build
	scripts/run-benchmarks $(BUILD)

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DTONECAST_SANITIZE=address -DTONECAST_FUZZ=ON -DTONECAST_GUI=OFF \
	  -DTONECAST_TESTS=OFF -DTONECAST_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
