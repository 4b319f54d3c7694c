# The two commands: `make play` and `make test`; for the web, `make web` and `make serve-web`.
# Everything else is a helper of theirs.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
ASAN_DIR := build/asan
FUZZ_DIR := build/fuzz
WEB_DIR := build/web
CMAKE_COMMON := -G Ninja -DTUMBRIX_BUILD_BENCH=ON
# The test and sanitizer builds compile each module's sources in batches: a third less compile time,
# since the headers and their templates are compiled once a batch. The release build does not.
UNITY := -DCMAKE_UNITY_BUILD=ON
# The test build keeps line tables only: a failure's stack still names files and lines, and the
# compile takes a third less than with full debug information.
TEST_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
# The static SDL2, SDL2_ttf, SDL2_mixer and curl built once from Debian's sources; Debian's shared
# ones, which load nearly ninety libraries more at every start, when they cannot be built.
NATIVE_LIBS = -DTUMBRIX_NATIVE_PREFIX="$$(JOBS=$(JOBS) scripts/build-native-libs)"
# Seconds each fuzz target runs after replaying its corpus: long in `make fuzz`, brief in `make test`.
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 3

.PHONY: play test deps release build-test build-asan build-fuzz fuzz soak bench format clean web-deps web \
  serve-web test-web

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) $(NATIVE_LIBS) -DCMAKE_BUILD_TYPE=Release -DTUMBRIX_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

play: release
	@scripts/play $(RELEASE_DIR)/app/tumbrix

build-test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_COMMON) $(UNITY) $(NATIVE_LIBS) $(TEST_FLAGS) -DTUMBRIX_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_COMMON) $(UNITY) $(NATIVE_LIBS) -DCMAKE_BUILD_TYPE=Debug -DTUMBRIX_WERROR=ON \
	  -DTUMBRIX_SANITIZE=ON -DTUMBRIX_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)

# libFuzzer needs clang; only the fuzz targets and what they link are built.
build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTUMBRIX_WERROR=ON \
	  -DTUMBRIX_FUZZ=ON -DTUMBRIX_BUILD_TESTS=OFF -DTUMBRIX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) --target fuzzers -j $(JOBS)

# The page in headless chromium and the wasm level verifier over every level under node
# (puppeteer-core, pinned by the lock file, drives the system's chromium; nothing downloads a browser).
WEB_TESTS = cd tests/web && npm ci --no-audit --no-fund --silent && node --test

# The sanitizer pass runs the long whole-game and all-level checks on a sample (TUMBRIX_SAMPLE); the fuzz
# pass replays every fuzz target's corpus and fuzzes each briefly; the browser pass comes last.
test: build-test build-asan build-fuzz web
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_DIR) && TUMBRIX_SAMPLE=1 \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)
	cd $(FUZZ_DIR) && TUMBRIX_FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) ctest --output-on-failure -j $(JOBS)
	$(WEB_TESTS)

# Each fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600); what they find is in build/fuzz/tests/fuzz.
fuzz: build-fuzz
	cd $(FUZZ_DIR) && TUMBRIX_FUZZ_SECONDS=$(FUZZ_SECONDS) TUMBRIX_FUZZ_MINIMISE=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout $$(( $(FUZZ_SECONDS) * 2 + 600 ))

# One long session: 300 levels by their solutions in one process (minutes; not part of `make test`).
SOAK_LEVELS ?= 300
SOAK_SEED ?= 1
soak: build-test
	$(TEST_DIR)/tests/e2e/soak --levels $(SOAK_LEVELS) --seed $(SOAK_SEED) --out $(TEST_DIR)/soak

web-deps: deps
	@scripts/install-web-deps

# The page in build/web; the libraries it links are built once into a cache outside build/.
web: web-deps
	@prefix="$$(JOBS=$(JOBS) scripts/build-web-libs)" && \
	  TUMBRIX_WEB_PREFIX="$$prefix" cmake --preset web >/dev/null && \
	  cmake --build --preset web -j $(JOBS)

serve-web: web
	@scripts/serve-web $(WEB_DIR)

test-web: web
	$(WEB_TESTS)

bench: release
	scripts/bench $(RELEASE_DIR)

format:
	find app engine game tools tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
