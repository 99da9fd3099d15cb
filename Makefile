# Entry points. Once, as root: `make deps` (installs the Debian packages); then, as yourself: `make run`, `make test`.
BUILD ?= build
JOBS ?= 2
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=
# `make run` starts a copy installed here, so its settings file and database outlive the build folder.
RUN_PREFIX ?= $(HOME)/.local/share/tarnwick-run

.PHONY: deps configure build display run test bench format fuzz test-asan

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build "$(BUILD)" -j$(JOBS)

# Checked before anything is built: without a display the program could only abort.
display:
	@$(if $(DISPLAY)$(WAYLAND_DISPLAY),:,$(error make run needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set))

# Only the two programs are built; the installed copy keeps its files beside itself, in a folder only you can read.
run: display configure
	cmake --build "$(BUILD)" -j$(JOBS) --target tarnwick tarnwick-cli
	mkdir -p -m 700 "$(RUN_PREFIX)"
	cmake --install "$(BUILD)" --prefix "$(RUN_PREFIX)" > /dev/null
	@$(MAKE) --no-print-directory cli-link
	"$(RUN_PREFIX)/bin/tarnwick"

# tarnwick-cli where the shell finds it: a link to the installed copy; a file there that is not our link stays.
CLI_LINK := $(HOME)/.local/bin/tarnwick-cli
.PHONY: cli-link
cli-link:
	@if { [ -e "$(CLI_LINK)" ] || [ -L "$(CLI_LINK)" ]; } && [ "$$(readlink "$(CLI_LINK)")" != "$(RUN_PREFIX)/bin/tarnwick-cli" ]; then \
		echo "$(CLI_LINK) is left as it is: it is not a link to $(RUN_PREFIX)/bin/tarnwick-cli"; \
	else \
		mkdir -p "$(HOME)/.local/bin" && ln -sfn "$(RUN_PREFIX)/bin/tarnwick-cli" "$(CLI_LINK)" && \
		echo "tarnwick-cli: $(CLI_LINK) -> $(RUN_PREFIX)/bin/tarnwick-cli"; \
	fi

test: build
	cd "$(BUILD)" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

# Every benchmark at 10 000 and 100 000 sections (the figures also in $(BUILD)/bench.json), the summary
# against the performance targets, then the peak memory of the real program with a large database open and
# how long it keeps working after its window answers, and the peak memory of an import.
bench: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/tarnwick-bench --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	bench/summarize.py $(BUILD)/bench.json
	bench/peak_memory.py --program $(BUILD)/app/tarnwick --maker $(BUILD)/bench/tarnwick-bench-database
	bench/start_to_idle.py --program $(BUILD)/app/tarnwick --maker $(BUILD)/bench/tarnwick-bench-database
	bench/import_peak_memory.py --cli $(BUILD)/cli/tarnwick-cli --maker $(BUILD)/bench/tarnwick-bench-database

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# libFuzzer needs clang; the libraries are instrumented too, so coverage guides the search through them.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=$(WERROR) \
		-DTARNWICK_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_text_layout fuzz_database_file fuzz_protected_file fuzz_settings fuzz_store_json
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are not errors
# here: the sanitizers make GCC report false "maybe-uninitialized" in its own headers; the normal build checks them.
ASAN_BUILD ?= build-asan
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS="suppressions='$(CURDIR)/tests/faults/lsan-suppressions.txt':print_suppressions=0" \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-asan: deps
	cmake -S . -B "$(ASAN_BUILD)" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=OFF -DTARNWICK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build "$(ASAN_BUILD)" -j$(JOBS)
	cd "$(ASAN_BUILD)" && QT_QPA_PLATFORM=offscreen $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS) --timeout 900

# The two programs with their menu entry, icon, AppStream data and manual pages under PREFIX; DESTDIR stages
# them in another folder first, as packagers do (`make install PREFIX=/usr DESTDIR=/tmp/stage`).
PREFIX ?= /usr/local
.PHONY: install package
install: configure
	cmake --build "$(BUILD)" -j$(JOBS) --target tarnwick tarnwick-cli
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD)" --prefix "$(PREFIX)"

# A Debian package of the same files under /usr, made in $(BUILD)/package/ (no root needed).
package: configure
	cmake --build "$(BUILD)" -j$(JOBS) --target tarnwick tarnwick-cli
	cd "$(BUILD)" && cpack -G DEB
