# Entry points named in the README.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
VERSION := $(shell grep -m1 -o 'keelcert-agent VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

.PHONY: deps build test sanitize tidy demo bench release release-check format clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DKEELCERT_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEELCERT_SANITIZE=ON -DKEELCERT_WERROR=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# curl and OpenSSL only in src/net, then the naming rule of .clang-tidy over src/; needs a
# configured tree only, not a build.
tidy: deps
	scripts/tidy

# The agent's whole job on local stand-ins: needs root (private namespaces, the web server).
# Builds only the agent and the stand-ins, not the test suite.
demo: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DKEELCERT_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target keelcert-agent panel-sim provider-sim
	bash tests/e2e/full_run.sh $(CURDIR)/$(BUILD_DIR)/keelcert-agent $(CURDIR)/$(BUILD_DIR)/tools/panel-sim \
		$(CURDIR)/$(BUILD_DIR)/tools/provider-sim

# Idle and first runs on worlds of 10 to 1000 domains, measured against their goals; needs root
# (namespaces, the web server). Not part of the tests. Writes bench/results/<date>.txt. The idle
# runs are repeated with the release file where `make release` has built it.
bench: build
	$(CXX) -std=c++20 -O2 -Wall -Wextra -Werror bench/measure.cpp -o $(BUILD_DIR)/bench-measure
	bash bench/run.sh $(CURDIR)/$(BUILD_DIR)/keelcert-agent $(CURDIR)/$(BUILD_DIR)/tools/panel-sim \
		$(CURDIR)/$(BUILD_DIR)/tools/provider-sim $(CURDIR)/$(BUILD_DIR)/bench-measure $(CURDIR)/$(RELEASE_FILE)

# One static executable for every supported server: dist/keelcert-agent-<version>-linux-x86_64,
# its bill of materials (.cdx.json) and their .sha256. Fetches zig once and the libraries'
# newest Debian 12 sources into a cache outside the tree.
release: deps
	scripts/release/build $(VERSION)

# What the release file bundles; the build stopping below a lowest accepted version; a second
# build elsewhere giving the same file; then the checks of the dynamic build (needs root:
# namespaces, chroot).
RELEASE_FILE = dist/keelcert-agent-$(VERSION)-linux-x86_64
release-check: release build
	scripts/release/print-bom $(RELEASE_FILE).cdx.json
	bash tests/release/raised_pin.sh
	bash tests/release/reproducible.sh $(CURDIR)/$(RELEASE_FILE)
	bash tests/e2e/release_file.sh $(CURDIR)/$(RELEASE_FILE) $(CURDIR)/$(BUILD_DIR)/keelcert-agent
	bash tests/e2e/trust_layout.sh $(CURDIR)/$(RELEASE_FILE) $(CURDIR)/$(BUILD_DIR)/tools/panel-sim \
		$(CURDIR)/$(BUILD_DIR)/tools/provider-sim
	bash tests/e2e/full_run.sh $(CURDIR)/$(RELEASE_FILE) $(CURDIR)/$(BUILD_DIR)/tools/panel-sim \
		$(CURDIR)/$(BUILD_DIR)/tools/provider-sim

format:
	find src tests -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-tidy build-release dist
