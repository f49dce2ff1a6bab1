# The two set-up commands of the suite (see README.md), and the speed report.
BUILD ?= build
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
JOBS ?= $(shell nproc)
# Debian's emscripten finds its JavaScript modules here whichever Node.js runs it.
WEB_NODE_PATH ?= $(if $(NODE_PATH),$(NODE_PATH):)/usr/share/nodejs

.PHONY: all build run test bench clean web web-build web-serve

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Builds and starts paint on the shipped art in dat/.
run:
	bash scripts/deps.sh run
	$(MAKE) build
	./$(BUILD)/paint

# Builds and runs every test (the browser test on the web build too).
test:
	bash scripts/deps.sh test
	$(MAKE) build
	$(MAKE) web-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The browser build: paint and plot as a static site in $(WEB_BUILD)/.
web:
	bash scripts/deps.sh web
	$(MAKE) web-build

# Built for size: the programs spend a few per cent of a frame either way,
# and every kilobyte is one a first visit waits for.
web-build:
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the browser build on this machine only, for a person to open: the
# compressed copies where the browser takes them (scripts/web_serve.py).
web-serve: web
	@echo "paint: http://127.0.0.1:$(WEB_PORT)/   plot: http://127.0.0.1:$(WEB_PORT)/?program=plot   (Ctrl+C stops)"
	python3 scripts/web_serve.py --bind 127.0.0.1 --port $(WEB_PORT) $(WEB_BUILD)

# Runs the benchmarks and prints the speed report.
bench:
	bash scripts/deps.sh bench
	$(MAKE) build
	bash bench/report.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
