# make run: set up, build and start the client against the fake account API.
# make test: set up, build and run every test.
# make release / make install: the program alone, against the public account API.
BUILD ?= build
RELEASE_BUILD ?= build-release
JOBS ?= $(shell nproc)
# The fake account API's port, built into the client as its API origin.
API_PORT ?= 8787
PREFIX ?= /usr/local

.PHONY: setup configure build run test bench release install clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DMIREL_TEST_BUILD=ON -DMIREL_BUILD_TESTS=ON -DMIREL_API_ORIGIN=http://127.0.0.1:$(API_PORT) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The client alone: no tests, fuzz targets or benchmarks to wait for.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target mirel
	@MIREL_BUILD=$(BUILD) API_PORT=$(API_PORT) scripts/run

test: build
	@MIREL_BUILD=$(BUILD) API_PORT=$(API_PORT) scripts/test

bench: build
	@MIREL_BUILD=$(BUILD) API_PORT=$(API_PORT) scripts/bench

# A release build: the program alone, no test hooks, the public account API.
release: setup
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The release program, its desktop entry and icons under PREFIX (DESTDIR for packaging).
install: release
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD)
