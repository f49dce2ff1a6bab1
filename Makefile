# The two set-up commands of the suite (see README.md), and the speed report.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Builds and starts paint on the shipped art in dat/.
run:
	bash scripts/deps.sh run
	$(MAKE) build
	./$(BUILD)/paint

# Builds and runs every test.
test:
	bash scripts/deps.sh test
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Runs the benchmarks and prints the speed report.
bench:
	bash scripts/deps.sh bench
	$(MAKE) build
	bash bench/report.sh $(BUILD)

clean:
	rm -rf $(BUILD)
