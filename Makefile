# A thin layer over CMake: the programs land in build/.
BUILD ?= build
SANBUILD ?= build-sanitize
FUZZBUILD ?= build-fuzz
BEBUILD ?= build-s390x
PAGEBUILD ?= build-page
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# WERROR=ON: compiler warnings are errors (CI, and always in the sanitizer build).
WERROR ?= OFF
# NOINSTALL=1: what a target needs and the machine lacks is named, never
# installed (.ci/install-tools).
NOINSTALL ?=
export NOINSTALL

.PHONY: all configure test test-sanitize fuzz-build fuzz fuzz-seeds test-bigendian install package \
	demo bench page clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# $(call quiet-build,DIR,WHAT,TARGETS): builds in DIR with the compiler's
# output in DIR/build.log, shown whole when the build fails and as its
# warnings when it does not (but those about the system's own sources).
define quiet-build
	@echo "building $(2) in $(1)"
	@cmake --build $(1) -j $(JOBS) $(3) > $(1)/build.log 2>&1 \
		|| { cat $(1)/build.log; echo "build failed: $(1)/build.log"; exit 1; }
	@awk '/warning:/ { Left = $$0 ~ /^\/usr\// ? 0 : 4 } Left-- > 0' $(1)/build.log
endef

# The tests are built when GoogleTest is there; make test installs it
# where it is missing and asks for them, so that a machine without it
# says so instead of testing nothing.
configure:
	@.ci/install-tools build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=$(WERROR) >/dev/null

# A line of progress for each tenth of the suite, each failure with its
# output, and at the end each skipped test with its reason (tests/runctest.sh);
# the whole logs are build.log and test.log in the build folder.
test: configure
	@.ci/install-tools test
	@cmake -S . -B $(BUILD) -DBUILD_TESTING=ON >/dev/null
	$(call quiet-build,$(BUILD),the programs and the tests)
	@tests/runctest.sh $(BUILD) $(JOBS)

test-sanitize:
	@.ci/install-tools build
	@.ci/install-tools test
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=ON \
		-DBUILD_TESTING=ON >/dev/null
	$(call quiet-build,$(SANBUILD),the programs and the tests with the sanitizers)
	@tests/runctest.sh $(SANBUILD) $(JOBS)

# The libFuzzer targets, built with clang (.ci/install-tools fuzz installs
# it); make fuzz runs each for FUZZ_SECONDS and fails on any finding.
fuzz-build:
	@.ci/install-tools build
	@.ci/install-tools fuzz
	@cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DFUZZ=ON -DWERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZBUILD) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run $(FUZZBUILD) $(FUZZ_SECONDS)

# Rewrites the committed seed inputs of the fuzz targets.
fuzz-seeds: fuzz-build
	@mkdir -p fuzz/seeds/gdb fuzz/seeds/import fuzz/seeds/ics fuzz/seeds/memosplit fuzz/seeds/xlsx
	$(FUZZBUILD)/mkseeds fuzz/seeds

# The programs and the whole suite cross-built for s390x, a big-endian
# machine, and run under qemu-user; the tests start the programs through
# the emulator as well.  .ci/install-tools s390x installs what it needs.
test-bigendian:
	@.ci/install-tools s390x
	@cmake -S . -B $(BEBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=$(WERROR) \
		-DCMAKE_TOOLCHAIN_FILE=cmake/s390x.cmake >/dev/null
	$(call quiet-build,$(BEBUILD),the programs and the tests for s390x)
	@LXTEST_WRAPPER=$$(command -v qemu-s390x || command -v qemu-s390x-static) \
		tests/runctest.sh $(BEBUILD) $(JOBS)

# The page: lxport compiled for the browser with Debian's emscripten, in
# $(PAGEBUILD), into one folder of static files, $(BUILD)/page; and the
# driver of its tests (playwright-core, pinned in tests/page's lock file)
# into $(BUILD)/page-driver.  .ci/install-tools page installs what it
# needs.  Debian's emscripten finds its optimizer's modules only on
# NODE_PATH; the workbook form's libraries are compiled for the module from
# the sources of Debian's packages (page/xlsxlibs.cmake); under emcmake,
# pkg-config would find the host's libical, which the module cannot link.
page: export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
page:
	@.ci/install-tools page
	@mkdir -p $(PAGEBUILD)
	@.ci/install-tools page-sources $(abspath $(PAGEBUILD))/sources
	@emcmake cmake -S . -B $(PAGEBUILD) -DCMAKE_BUILD_TYPE=Release \
		-DWERROR=$(WERROR) -DLXPORT_XLSX=ON -DLXPORT_ICAL=OFF \
		-DLXPORT_PAGE_SOURCES=$(abspath $(PAGEBUILD))/sources \
		-DLXPORT_PAGE_DIR=$(abspath $(BUILD))/page > $(PAGEBUILD)/configure.log 2>&1 \
		|| { cat $(PAGEBUILD)/configure.log; exit 1; }
	@mkdir -p $(BUILD)
	$(call quiet-build,$(PAGEBUILD),the page,)
	@mkdir -p $(BUILD)/page-driver
	@cp tests/page/package.json tests/page/package-lock.json $(BUILD)/page-driver/
	@cd $(BUILD)/page-driver && npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1 \
		|| { cat npm.log; exit 1; }
	@echo "the page is in $(BUILD)/page: open $(BUILD)/page/index.html"

# The programs into $(DESTDIR)$(PREFIX)/bin (lxport-forms into
# libexec/lxport), the manual pages into $(DESTDIR)$(PREFIX)/share/man/man1,
# the licence into share/doc/lxport; only what is installed is built, and
# the list of installed files goes to $(BUILD)/install.log.
install: configure
	$(call quiet-build,$(BUILD),what is installed,--target lxport memosplit manpages changelog)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" > $(BUILD)/install.log \
		|| { cat $(BUILD)/install.log; exit 1; }
	@echo "installed into $(DESTDIR)$(PREFIX) (the files: $(BUILD)/install.log)"

# A Debian package of the same content under /usr, in $(BUILD).
package: all
	cd $(BUILD) && cpack -G DEB

# Builds only the two programs, quietly, and runs them on the sample.
demo: configure
	$(call quiet-build,$(BUILD),the programs,--target lxport memosplit)
	@echo '$$ lxport -sn examples/sample.gdb'
	@$(BUILD)/lxport -sn examples/sample.gdb
	@rm -rf $(BUILD)/demo-notes && mkdir -p $(BUILD)/demo-notes
	@echo '$$ lxport -n examples/sample.gdb > $(BUILD)/demo-notes/sample.cdf'
	@$(BUILD)/lxport -n examples/sample.gdb > $(BUILD)/demo-notes/sample.cdf
	@echo '$$ cd $(BUILD)/demo-notes && memosplit sample.cdf sample.mdf'
	@cd $(BUILD)/demo-notes && ../memosplit sample.cdf sample.mdf && echo
	@cd $(BUILD)/demo-notes && for f in sample.mdf `cat sample.mdf`; do \
		echo "--- $$f"; cat "$$f"; done

# Times every operation on generated databases of three sizes against cat
# of the same bytes, RUNS times each; see bench/bench.py.
RUNS ?= 7
bench: all
	python3 bench/bench.py $(BUILD) $(RUNS)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD) $(BEBUILD) $(PAGEBUILD)
