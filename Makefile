# Entry points; see README.md.
#   make test        install what is missing, build, run every test
#   make test-asan   the same tests once more under AddressSanitizer + UBSan
#   make run         build and start the program (ARGS="..." passes options)
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps test test-asan build build-asan run clean

deps:
	scripts/deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build build -j $(JOBS)

test: build
	scripts/run-tests.sh build -j $(JOBS) --timeout 600

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARRY_SANITIZE=ON -DQUARRY_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/run-tests.sh build-asan -j $(JOBS) --timeout 900

run: build
	build/source/framework/quarry --bundle-root data $(ARGS)

clean:
	rm -rf build build-asan
