# Grandulo: the two commands of the quick start, plus format, bench, gallery and maps.
PACKAGES := cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev \
            libsdl2-ttf-dev libpng-dev libmp3lame-dev libgtest-dev libbenchmark-dev \
            clang-format fonts-vlgothic
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SOURCES = $(shell find src tests tools bench -name '*.cpp' -o -name '*.h' 2>/dev/null)

.PHONY: all deps play build test format format-check bench gallery maps clean

all: build

# Installs what is missing when run as root; otherwise prints the one line to run.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Run:"; echo "  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRANDULO_TESTS=OFF
	cmake --build build -j $(JOBS)

play: build
	cd build/game && ./grandulo

test: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DGRANDULO_SANITIZE=ON -DGRANDULO_TESTS=ON
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory format-check

format-check:
	@clang-format --dry-run --Werror $(SOURCES) && echo "format: ok"

format:
	clang-format -i $(SOURCES)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DGRANDULO_TESTS=OFF -DGRANDULO_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	cd build/bench && ./grandulo_bench

gallery: build
	cmake --build build --target gallery && echo "contact sheets: build/gallery"

maps: build
	cmake --build build --target maps && echo "map strips: build/maps"

clean:
	rm -rf build
