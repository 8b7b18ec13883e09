# make demo: set up, build and run photoroster on the demo data.
# make test: set up, build and run every test through ctest.
# make demo-<program>: the demo of one program (demo/<program>.sh).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash demo/run.sh $(BUILD)

# make demo-<program>: the demo of one program, demo/<program>.sh; photoroster's is make demo
# (the empty recipe keeps the pattern rule below from looking for demo/photoroster.sh).
demo-photoroster: demo
	@:

demo-%: build
	@bash demo/$*.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD)
