# Quick start: `make run` starts the program, `make test` runs every test,
# `make install PREFIX=/usr/local` installs the programs (DESTDIR is honoured).
BUILD_DIR ?= build
TSAN_DIR ?= build-tsan
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = mobi_book page_sanitizer pattern page_split meta_data xml_document
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# OFF builds the programs without the tests and benchmarks, and without their
# libraries (GoogleTest, Google Benchmark, PCRE2); `make test` always builds them.
BUILD_TESTING ?= ON
# The command-line tests run quillfold-convert and the converter tools from the
# TSan build too; a report in any of them fails the run.
TSAN_OPTIONS_ALL = suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1

.PHONY: all deps configure build run test install tsan asan fuzz clean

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

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, built in
# $(ASAN_DIR); the converter tools the tests run are built with them too.
asan: deps
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFOLD_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@scripts/asan-test $(ASAN_DIR) $(JOBS)

# The libFuzzer targets of fuzz/ under the same sanitizers, built by clang in
# $(FUZZ_DIR), each run FUZZ_SECONDS over its seeds in tests/data/fuzz/.
fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DQUILLFOLD_SANITIZE=address,undefined -DQUILLFOLD_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(ASAN_DIR) $(FUZZ_DIR)
