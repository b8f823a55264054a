# Two commands do all the set-up: `make play` runs the game, `make test` runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
ifeq ($(WERROR),1)
CMAKE_ARGS += -DKW_WERROR=ON
endif

.PHONY: all setup configure build play test bench arm shots gallery clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the runner (and the kit it loads): the tests and benchmarks wait for `make test`.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kiwadorin
	@scripts/play.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Each benchmark in a process of its own; BENCH_CPU=N pins them all to CPU N.
bench: build
	@BENCH_CPU=$(BENCH_CPU) bench/run.sh $(BUILD)/bench/kw_bench

# The ARM cross builds (build-arm64, build-armhf) and their tests under qemu-user, their traces
# compared with this machine's runner.
arm: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kiwadorin
	@JOBS=$(JOBS) BUILD=$(BUILD) CMAKE_ARGS="$(CMAKE_ARGS)" scripts/arm.sh

# Rewrites the reference shots in tests/shots/ from the current build: only on purpose.
shots: build
	@scripts/shots.sh $(BUILD) update

# Every scene's settled opening screen in three window shapes, side by side in $(BUILD)/gallery/index.html;
# an existing build's runner is used as it is.
gallery:
	@[ -x $(BUILD)/kiwadorin ] || $(MAKE) --no-print-directory build
	@scripts/shots.sh $(BUILD) gallery

clean:
	rm -rf $(BUILD) build-arm64 build-armhf
