# The two commands: `make play` and `make test`; for the web, `make web` and `make serve-web`.
# Everything else is a helper of theirs.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
ASAN_DIR := build/asan
WEB_DIR := build/web
CMAKE_COMMON := -G Ninja -DTUMBRIX_BUILD_BENCH=ON

.PHONY: play test deps release build-test build-asan bench format clean web-deps web serve-web test-web

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DTUMBRIX_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

play: release
	@scripts/play $(RELEASE_DIR)/app/tumbrix

build-test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBRIX_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DTUMBRIX_WERROR=ON \
	  -DTUMBRIX_SANITIZE=ON -DTUMBRIX_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)

# The sanitizer pass runs the long whole-game and all-level checks on a sample (TUMBRIX_SAMPLE).
test: build-test build-asan
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_DIR) && TUMBRIX_SAMPLE=1 \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

web-deps: deps
	@scripts/install-web-deps

# The page in build/web; the libraries it links are built once into a cache outside build/.
web: web-deps
	@prefix="$$(JOBS=$(JOBS) scripts/build-web-libs)" && \
	  TUMBRIX_WEB_PREFIX="$$prefix" cmake --preset web >/dev/null && \
	  cmake --build --preset web -j $(JOBS)

serve-web: web
	@scripts/serve-web $(WEB_DIR)

# The page in headless chromium and the level verifier under node (puppeteer-core, pinned by the
# lock file, drives the system's chromium; nothing downloads a browser).
test-web: web
	cd tests/web && npm ci --no-audit --no-fund --silent && node --test

bench: release
	scripts/bench $(RELEASE_DIR)

format:
	find app engine game tools tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
