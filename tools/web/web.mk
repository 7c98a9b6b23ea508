# The web build, run by the Makefile's web targets: every file of src/ but the SDL backend,
# compiled once by emscripten, linked twice (the page and the node runner).
#   make -f tools/web/web.mk GAME=build/game page node
GAME ?= build/game
# The native build that made GAME has the music measuring tool.
MEASURE := $(GAME)/../tools/web/measure_sounds
JOBS ?= 2
OUT := build/web
NODE_OUT := build/web-node
OBJ := build/web-obj
STAGE := build/web-stage
# Debian's emcc finds its JavaScript tools (acorn) only through NODE_PATH.
export NODE_PATH := /usr/share/nodejs
EMCC := emcc
VERSION := $(shell grep -m1 -o 'grandulo VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

SOURCES := $(shell find src -name '*.cpp' -not -path 'src/platform/sdl/*' | sort)
OBJECTS := $(patsubst src/%.cpp,$(OBJ)/%.o,$(SOURCES))
PIXEL_FONT := $(OBJ)/generated/pixel_font.h
WEB_DIR := src/platform/web

# The same float rules as the desktop build: replays must come out the same. Debian puts
# stb (PNG reading and writing) outside emscripten's system root.
CXXFLAGS := -std=c++20 -O2 -Wall -Wextra -ffp-contract=off -fno-fast-math -Isrc \
            -I$(OBJ)/generated -isystem /usr/include/stb -DGRANDULO_VERSION='"$(VERSION)"' -DGRANDULO_DATA_DIR='""' \
            -DGRANDULO_DATA_FROM_BIN='""' -MMD -MP
LINK := -O2 -sALLOW_MEMORY_GROWTH=1 --js-library $(WEB_DIR)/library.js
PAGE_LINK := $(LINK) -sENVIRONMENT=web -lidbfs.js -sFORCE_FILESYSTEM=1 \
             -sEXPORTED_RUNTIME_METHODS=['FS'] --pre-js $(WEB_DIR)/page.js \
             --preload-file $(STAGE)@/game
# Compiled at once from the file: node 20 would fetch() the .wasm by its path otherwise.
NODE_LINK := $(LINK) -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0

.PHONY: page node
page: $(OUT)/index.html $(OUT)/grandulo.js build/web-music.stamp
node: $(NODE_OUT)/grandulo.js

$(PIXEL_FONT): assets/sprites/font.txt cmake/pixel_font.cmake
	@mkdir -p $(dir $@)
	@cmake -DIN=assets/sprites/font.txt -DOUT=$@ -P cmake/pixel_font.cmake

$(OBJ)/%.o: src/%.cpp $(PIXEL_FONT)
	@mkdir -p $(dir $@)
	@echo "emcc $<"
	@$(EMCC) $(CXXFLAGS) -c $< -o $@

# The page's first download: data tables, pictures and sound effects; music stays beside the
# page and is fetched when first played, on the measures listed here.
$(STAGE).stamp: $(MEASURE) \
                $(wildcard $(GAME)/data/* $(GAME)/media/* $(GAME)/sound/* $(GAME)/music/*)
	@test -d $(GAME)/media || { echo "web: no content in $(GAME) (make build first)"; exit 1; }
	@rm -rf $(STAGE) && mkdir -p $(STAGE)/music
	@cp -r $(GAME)/data $(GAME)/media $(GAME)/sound $(STAGE)/
	@$(MEASURE) $(GAME)/music/*.mp3 > $(STAGE)/music/measures.txt
	@touch $@

$(OUT)/grandulo.js: $(OBJECTS) $(STAGE).stamp $(WEB_DIR)/library.js $(WEB_DIR)/page.js tools/web/web.mk
	@mkdir -p $(OUT)
	@echo "emcc -o $@"
	@$(EMCC) $(OBJECTS) $(PAGE_LINK) -o $@

$(OUT)/index.html: $(WEB_DIR)/index.html
	@mkdir -p $(OUT)
	@cp $< $@

build/web-music.stamp: $(wildcard $(GAME)/music/*)
	@mkdir -p $(OUT)/music
	@cp $(GAME)/music/*.mp3 $(OUT)/music/
	@touch $@

$(NODE_OUT)/grandulo.js: $(OBJECTS) $(WEB_DIR)/library.js tools/web/web.mk
	@mkdir -p $(NODE_OUT)
	@echo "emcc -o $@"
	@$(EMCC) $(OBJECTS) $(NODE_LINK) -o $@

-include $(OBJECTS:.o=.d)
