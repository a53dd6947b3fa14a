# Two entry points: `make test` (set up, build the dev configuration and the libFuzzer
# targets, run every test and every fuzz corpus through both, then the cases that use
# threads under ThreadSanitizer)
# and `make run` (set up, build the release configuration, start the program; it needs a
# display). `make demo` runs the demonstration script over the release build.
#
# `make run` opens FILE= when given, else a working copy of the demonstration project
# under build/demo/ (made from the one the build made when it is missing, so that the
# build's stays as it was made); ARGS= goes to the program first (ARGS=-f: French, and
# the French demonstration project).
.PHONY: test run demo setup build-dev build-fuzz build-tsan build-release clean

setup:
	scripts/setup

build-dev: setup
	cmake --preset dev
	cmake --build --preset dev

# The fuzz targets built for libFuzzer (clang), so that what fuzzing needs keeps compiling.
build-fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz

# The test program of the cases that use threads, built with ThreadSanitizer: it cannot
# share a process with AddressSanitizer, so it is a build of its own (build-tsan/).
build-tsan: setup
	cmake --preset tsan
	cmake --build --preset tsan

test: build-dev build-fuzz build-tsan
	ctest --preset dev --output-on-failure -j$$(nproc)
	ctest --preset fuzz --output-on-failure -j$$(nproc)
	ctest --preset tsan --output-on-failure -j$$(nproc)

build-release: setup
	cmake --preset release
	cmake --build --preset release

demo: build-release
	tools/demo.sh build/release/bin

DEMO_PROJECT = $(if $(filter -f /f,$(ARGS)),PLWPDemo,ZEQPDemo).spp

run: build-release
ifeq ($(FILE),)
	mkdir -p build/demo
	test -f "build/demo/$(DEMO_PROJECT)" || cp "build/release/data/$(DEMO_PROJECT)" build/demo/
	build/release/bin/vantorq $(ARGS) "build/demo/$(DEMO_PROJECT)"
else
	build/release/bin/vantorq $(ARGS) "$(FILE)"
endif

clean:
	rm -rf build build-tsan
