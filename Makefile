# Front door: `make run` builds and starts the program, `make test` builds and runs every test
# (a plain build, a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the tests where threads
# meet under ThreadSanitizer), `make package` builds the Debian package. The test builds treat warnings as
# errors, so that a new warning stops them.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
PACKAGE_BUILD ?= build-package
# The tests where threads meet: the test servers' own threads and the transfer loop on the test's thread,
# with the cookie store, connect-to table and trusted certificates that every transfer reads. The
# program's own transfers all run on one thread.
TSAN_WEB_TESTS ?= WebRequestTest.*:TrickledBody.*:FaultsTest.*:RedirectQueryTest.*:RedirectReplyTest.*:TransferLoopTest.*
TSAN_ENV = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

.PHONY: deps build run test test-plain test-asan test-tsan package clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERODERO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/ui/verodero ]; then $(BUILD)/ui/verodero; else $(BUILD)/cli/verodero-cli --help; fi

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVERODERO_SANITIZE=ON -DVERODERO_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERODERO_TSAN=ON -DVERODERO_BUILD_UI=OFF -DVERODERO_WERROR=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target web_tests
	$(TSAN_ENV) $(TSAN_BUILD)/tests/web_tests --gtest_filter='$(TSAN_WEB_TESTS)'

test: test-plain test-asan test-tsan

# verodero_<version>_<arch>.deb in $(PACKAGE_BUILD), from a Release build without the tests.
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DVERODERO_BUILD_TESTS=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(PACKAGE_BUILD)
