# A thin layer over CMake: the programs land in build/.
BUILD ?= build
SANBUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all configure test test-sanitize install package demo bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	cmake --build $(SANBUILD) -j $(JOBS)
	ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS)

# The programs into $(DESTDIR)$(PREFIX)/bin, the manual pages into
# $(DESTDIR)$(PREFIX)/share/man/man1.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same content under /usr, in $(BUILD).
package: all
	cd $(BUILD) && cpack -G DEB

# Every slash in an argument starts an option letter, so lxport runs in
# the folder that holds the file.
demo: all
	@echo '$$ lxport sample.gdb/s/n'
	@cd examples && ../$(BUILD)/lxport sample.gdb/s/n
	@rm -rf $(BUILD)/demo-notes && mkdir -p $(BUILD)/demo-notes
	@echo '$$ lxport sample.gdb/n/x > $(BUILD)/demo-notes/sample.cdf'
	@cd examples && ../$(BUILD)/lxport sample.gdb/n/x > ../$(BUILD)/demo-notes/sample.cdf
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
	rm -rf $(BUILD) $(SANBUILD)
