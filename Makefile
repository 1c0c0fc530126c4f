# make run: set up, build and start the client against the fake account API.
# make test: set up, build and run every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# The fake account API's port, built into the client as its API origin.
API_PORT ?= 8787

.PHONY: setup build run test bench release clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DMIREL_TEST_BUILD=ON -DMIREL_API_ORIGIN=http://127.0.0.1:$(API_PORT) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@MIREL_BUILD=$(BUILD) API_PORT=$(API_PORT) scripts/run

test: build
	@MIREL_BUILD=$(BUILD) API_PORT=$(API_PORT) scripts/test

bench: build
	@MIREL_BUILD=$(BUILD) API_PORT=$(API_PORT) scripts/bench

# A release build: no test hooks, the public account API.
release: setup
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build-release -j $(JOBS)

clean:
	rm -rf $(BUILD) build-release
