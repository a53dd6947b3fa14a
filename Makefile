# Two entry points: `make test` (set up, build the dev configuration, run every test)
# and `make run` (set up, build the release configuration, start the program).
.PHONY: test run setup build-dev build-release clean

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

run: build-release
	tools/demo.sh build/release/bin

clean:
	rm -rf build
