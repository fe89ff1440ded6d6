# Quick start: `make run` starts the program, `make test` runs every test,
# `make install PREFIX=/usr/local` installs the programs (DESTDIR is honoured).
BUILD_DIR ?= build
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# OFF builds the programs without the tests and benchmarks, and without their
# libraries (GoogleTest, Google Benchmark, PCRE2); `make test` always builds them.
BUILD_TESTING ?= ON
# The command-line tests run quillfold-convert and the converter tools from the
# TSan build too; a report in any of them fails the run.
TSAN_OPTIONS_ALL = suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1

.PHONY: all deps configure build run test install tsan clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(BUILD_TESTING) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)

test: BUILD_TESTING = ON
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The engine and command-line tests under ThreadSanitizer, built in $(TSAN_DIR).
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFOLD_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target engine_tests cli_tests
	@cd $(TSAN_DIR) && TSAN_OPTIONS="$(TSAN_OPTIONS_ALL)" ./engine_tests --gtest_brief=1
	@cd $(TSAN_DIR) && TSAN_OPTIONS="$(TSAN_OPTIONS_ALL)" ./cli_tests --gtest_brief=1

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR)
