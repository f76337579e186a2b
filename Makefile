# The two set-up commands of the README, and a few more.
#   make setup  install what is missing and unpack the source packages the
#               build compiles into build/sources (scripts/setup.sh); the
#               targets that build run it first, as configuring only reads
#   make test   install what is missing, build every preset, run every test
#               (native, the 64-bit build under wine64, the 32-bit build under
#               32-bit Wine through qemu-user)
#   make run    install what is missing, build, open the program
#   make fuzz   run the fuzz targets for longer (FUZZ_SECONDS, default 600)
#   make bench  run the benchmarks (host and Windows)
#   make dist   build the 32-bit release of this commit and pack
#               dist/varnock-VERSION-win32.zip and dist/SHA256SUMS
SHELL := /bin/bash
.ONESHELL:
.SHELLFLAGS := -euo pipefail -c
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600

.PHONY: test run fuzz bench dist setup build clean

setup:
	scripts/setup.sh

build: setup
	for p in native win64 win32; do
	  cmake --preset $$p >/dev/null
	  cmake --build --preset $$p -j $(JOBS)
	done

test: build
	ctest --preset native -j $(JOBS)
	ctest --preset win64
	scripts/test-win32

run: setup
	scripts/run

fuzz: build
	for f in $$(find build/native -maxdepth 4 -type f -name '*_fuzz' -perm -u+x); do
	  mkdir -p $$f.corpus
	  seeds=()
	  if [ -d $$f.seeds ]; then seeds=($$f.seeds); fi
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$f.corpus "$${seeds[@]}"
	done

bench: setup
	JOBS=$(JOBS) scripts/bench

dist: setup
	JOBS=$(JOBS) scripts/dist

clean:
	rm -rf build dist
