# Two entry points: `make test` (set up, build the dev configuration, run every test)
# and `make run` (set up, build the release configuration, start the program; it needs a
# display). `make demo` runs the demonstration script over the release build.
.PHONY: test run demo setup build-dev build-release clean

setup:
	scripts/setup

build-dev: setup
	cmake --preset dev
	cmake --build --preset dev

test: build-dev
	ctest --preset dev --output-on-failure -j$$(nproc)

build-release: setup
	cmake --preset release
	cmake --build --preset release

demo: build-release
	tools/demo.sh build/release/bin

run: build-release
	build/release/bin/vantorq

clean:
	rm -rf build
