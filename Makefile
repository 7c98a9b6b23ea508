# Grandulo: the two commands of the quick start, plus install, package, format, bench, gallery,
# maps, the architecture picture, fuzz, soak and replays.
# Debian packages by purpose: each target installs only what it needs, so a tool that one
# target wants (and that may fail to install) never stops another. A new purpose is one more
# list and a `deps-NAME` line below.
BUILD_PACKAGES := cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev \
                  libsdl2-ttf-dev libfontconfig-dev libpng-dev libmp3lame-dev
TEST_PACKAGES := libgtest-dev clang-format fonts-vlgothic desktop-file-utils appstream python3 \
                 clang-14 libclang-rt-14-dev clang-tidy-14
BENCH_PACKAGES := libbenchmark-dev
PACKAGE_PACKAGES := dpkg-dev file lintian
# make web (the desktop build needs none of it): the compiler, the page's PNG codec, and the
# browser its test drives.
WEB_PACKAGES := emscripten libstb-dev chromium
SHOTS_PACKAGES := xvfb xdotool imagemagick
PACKAGES := $(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES) $(PACKAGE_PACKAGES) $(WEB_PACKAGES) \
            $(SHOTS_PACKAGES)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SOURCES = $(shell find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)
# make fuzz: each libFuzzer target this long; make test runs each for FUZZ_CHECK_SECONDS.
FUZZ_SECONDS ?= 300
FUZZ_CHECK_SECONDS ?= 20
FUZZ_JOBS ?= $(JOBS)
FUZZ_TARGETS ?=
# make soak: this many random play-throughs of this many loop passes, under the sanitizers;
# make test plays SOAK_CHECK_RUNS of them.
SOAK_RUNS ?= 50
SOAK_FRAMES ?= 20000
SOAK_SEED ?= 1
SOAK_JOBS ?= 1
SOAK_CHECK_RUNS ?= 8

PREFIX ?= /usr/local
# The build says what it does, not which folders make walks through.
QUIET := --no-print-directory
CONFIGURE := cmake --log-level=WARNING -S .

.PHONY: web web-node web-deps deps-npm web-serve web-check
.PHONY: all deps deps-build deps-test deps-bench deps-package deps-shots theatre-shots play \
        build asan test format static-analysis \
        format-check bench gallery maps architecture install uninstall package clean fuzz \
        fuzz-build fuzz-check soak soak-check replays pictures media-hashes

all: build

# Installs the missing packages of a list when run as root; otherwise prints the one line to run.
define install-missing
	@missing=""; for p in $(1); do \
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
endef

# Everything any target needs.
deps:
	$(call install-missing,$(PACKAGES))
deps-build:
	$(call install-missing,$(BUILD_PACKAGES))
deps-test:
	$(call install-missing,$(BUILD_PACKAGES) $(TEST_PACKAGES))
deps-bench:
	$(call install-missing,$(BUILD_PACKAGES) $(BENCH_PACKAGES))
deps-package:
	$(call install-missing,$(BUILD_PACKAGES) $(PACKAGE_PACKAGES))
deps-shots:
	$(call install-missing,$(BUILD_PACKAGES) $(SHOTS_PACKAGES))

build: deps-build
	@$(CONFIGURE) -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRANDULO_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) > /dev/null
	@cmake --build build -j $(JOBS) -- $(QUIET)

play: build
	cd build/game && ./grandulo

# Everything, tests and tools, with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps-test
	$(CONFIGURE) -B build/asan -DCMAKE_BUILD_TYPE=Debug -DGRANDULO_SANITIZE=ON -DGRANDULO_TESTS=ON \
	  -DGRANDULO_STRICT=ON
	cmake --build build/asan -j $(JOBS) -- $(QUIET)

test: asan
	cd build/asan && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory static-analysis
	$(MAKE) --no-print-directory fuzz-check
	$(MAKE) --no-print-directory soak-check
	$(MAKE) --no-print-directory format-check
	$(MAKE) --no-print-directory web-check

# clang-tidy with the committed .clang-tidy over src/ and tools/, from the sanitizer build's
# compile commands; any finding fails.
static-analysis: asan
	JOBS=$(JOBS) tools/static_analysis.sh build/asan

format-check:
	@clang-format --dry-run --Werror $(SOURCES) && echo "format: ok"

format:
	clang-format -i $(SOURCES)

bench: deps-bench
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DGRANDULO_TESTS=OFF -DGRANDULO_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	cd build/bench && ./grandulo_bench

# Installs the game, its data, menu entry, icons, metainfo and manual under PREFIX.
install: build
	cmake --install build --prefix $(PREFIX)

uninstall:
	@test -f build/install_manifest.txt || { echo "nothing installed from build/"; exit 1; }
	xargs -d '\n' rm -f < build/install_manifest.txt

# A Debian package of an optimised build, laid out as Debian lays out games (/usr/games,
# /usr/share/games) and built with Debian's hardening flags: build/package/grandulo_*.deb,
# checked by lintian.
package: deps-package
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cflags="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)"; \
	ldflags="$$(dpkg-buildflags --get LDFLAGS)"; \
	$(CONFIGURE) -B build/package -DCMAKE_BUILD_TYPE=Release -DGRANDULO_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DGRANDULO_GAMES_LAYOUT=ON \
	  -DCMAKE_CXX_FLAGS="$$cflags" -DCMAKE_EXE_LINKER_FLAGS="$$ldflags" > /dev/null
	@cmake --build build/package -j $(JOBS) -- $(QUIET)
	@rm -f build/package/grandulo_*.deb
	cd build/package && cpack -G DEB > /dev/null
	@ls build/package/grandulo_*.deb
	lintian --fail-on error,warning build/package/grandulo_*.deb && echo "lintian: ok"

# The fuzz targets of fuzz/, built with clang, libFuzzer, ASan and UBSan in build/fuzz.
fuzz-build: deps-build
	CC=clang-14 CXX=clang++-14 $(CONFIGURE) -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGRANDULO_FUZZ=ON -DGRANDULO_TESTS=OFF
	cmake --build build/fuzz --target fuzzers -j $(JOBS) -- $(QUIET)

fuzz: fuzz-build
	fuzz/run build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

fuzz-check: fuzz-build
	fuzz/run build/fuzz $(FUZZ_CHECK_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# Random play-throughs of the sanitizer build, each a headless run of the whole program.
# Two runs in three start from snapshots taken along the committed whole game and boss rush,
# just before each boss falls and each area ends; both fail unless the area exit, the result
# screens and the ending were reached.
SOAK_START = --replays tests/replays --expect AreaExit,StageResult,FinalResult,Ending
soak: asan
	build/asan/tools/soak/soak --game build/asan/game --out build/soak --runs $(SOAK_RUNS) \
	  --frames $(SOAK_FRAMES) --seed $(SOAK_SEED) --jobs $(SOAK_JOBS) $(SOAK_START)

soak-check: asan
	build/asan/tools/soak/soak --game build/asan/game --out build/soak --runs $(SOAK_CHECK_RUNS) \
	  --frames $(SOAK_FRAMES) --seed $(SOAK_SEED) --jobs $(JOBS) $(SOAK_START)

# The committed hashes of the built media (tests/media_hashes.txt) written again from the
# sanitizer build's content, as make test checks them.
media-hashes: deps-test
	$(CONFIGURE) -B build/asan -DCMAKE_BUILD_TYPE=Debug -DGRANDULO_SANITIZE=ON -DGRANDULO_TESTS=ON
	cmake --build build/asan --target content gamedata -j $(JOBS) -- $(QUIET)
	python3 tools/content/media_hashes.py --write tests/media_hashes.txt build/asan/game

gallery: build
	cmake --build build --target gallery && echo "contact sheets: build/gallery"

maps: build
	cmake --build build --target maps && echo "map strips: build/maps"

# The picture of the folder layers in docs/architecture.md, drawn from the #include lines.
architecture:
	python3 tools/check_layers.py src --tools tools --svg docs/layers.svg

# The committed replays made again with the optimised build (all, or ONLY="stage3 game"), then
# the pictures they show.
replays: build
	JOBS=$(JOBS) tools/replays/make-replays.sh build $(ONLY)
	$(MAKE) --no-print-directory pictures

# The HUD and menu pictures of tests/replays/pictures.txt written again from the sanitizer
# build (after art or drawing changed on purpose); the pictures are left in build/asan/pictures.
pictures: asan
	@# A script added since the last build is a new test: have CTest list the tests again.
	touch build/asan/test_pictures
	cd build/asan && GRANDULO_WRITE_PICTURES=1 ctest -j $(JOBS) -R '^Guard/Pictures\.' \
	  --output-on-failure && echo "pictures: tests/replays/pictures.txt written"

# The game in a browser (docs/architecture.md, "The web backend"): build/web is one static
# folder, build/web-node/grandulo.js the headless runner under node. WEB_GAME is the content
# the native build made (make test uses the sanitizer build's).
WEB_GAME ?= build/game
# Node's own packages bring npm; Debian's nodejs does not.
deps-npm:
	$(call install-missing,npm)
web-deps:
	$(call install-missing,$(WEB_PACKAGES))
	@command -v npm > /dev/null || $(MAKE) $(QUIET) deps-npm
	@test -d node_modules/playwright-core || npm ci --no-audit --no-fund --silent

web: build web-deps
	@$(MAKE) $(QUIET) -j $(JOBS) -f tools/web/web.mk GAME=$(WEB_GAME) page node

web-node: build web-deps
	@$(MAKE) $(QUIET) -j $(JOBS) -f tools/web/web.mk GAME=$(WEB_GAME) node

# Serves the page on 127.0.0.1 for trying it (PORT, default 8080).
PORT ?= 8080
web-serve: web
	@echo "Grandulo at http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	cd build/web && python3 -m http.server $(PORT) --bind 127.0.0.1

# The committed replays under node and the page in headless Chromium, against the native
# build of make test.
web-check: asan web-deps
	@$(MAKE) $(QUIET) -j $(JOBS) -f tools/web/web.mk GAME=build/asan/game page node
	node --test tests/web/

# The replay viewer's pictures in docs/ taken again from the real window on a virtual display.
theatre-shots: build deps-shots
	tools/theatre-shots.sh build

clean:
	rm -rf build
