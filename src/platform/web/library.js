// The page side of the web backend (web_internal.h): canvas, keyboard, gamepads, Web Audio,
// the player's folder in IndexedDB, replay downloads and the replay picker.
mergeInto(LibraryManager.library, {
  $GR: {
    canvas: null,
    context: null,
    keys: 0,
    virtual: false,
    focused: true,
    maxScale: 4,
    // KeyboardEvent.code -> pad bit, as the desktop maps its scancodes.
    keyBits: {
      ArrowDown: 0x01, Numpad2: 0x01, ArrowLeft: 0x02, Numpad4: 0x02,
      ArrowRight: 0x04, Numpad6: 0x04, ArrowUp: 0x08, Numpad8: 0x08,
      KeyZ: 0x10, KeyX: 0x20, KeyC: 0x40, KeyA: 0x80, KeyS: 0x100, KeyD: 0x200,
      KeyQ: 0x400, KeyW: 0x800, Escape: 0x1000, Space: 0x2000,
    },
    held: {},
    // The replay viewer's keys, as the desktop's (kit.h ViewerKey*).
    viewerBits: {
      Enter: 1 << 0, NumpadEnter: 1 << 0, Period: 1 << 1, Minus: 1 << 2, Equal: 1 << 3,
      Digit0: 1 << 4, BracketLeft: 1 << 5, BracketRight: 1 << 6, PageUp: 1 << 7,
      PageDown: 1 << 8, Home: 1 << 9, End: 1 << 10, Backspace: 1 << 11, KeyI: 1 << 12,
    },
    viewerHeld: {},
    click: null,
    pointerMoved: false,
    audio: null,
    sounds: {},
    voices: {},
    nextVoice: 1,
    music: null, // {handle, startedAt, offsetMs, loop, voice}: the music wanted now

    start: function () {
      var canvas = Module['canvas'] || document.getElementById('screen');
      if (!canvas) return 0;
      GR.canvas = canvas;
      canvas.width = 320;
      canvas.height = 240;
      GR.context = canvas.getContext('2d', { alpha: false });
      GR.virtual = /[?&]virtual(=|&|$)/.test(location.search);
      window.addEventListener('keydown', GR.keyDown, true);
      window.addEventListener('keyup', GR.keyUp, true);
      window.addEventListener('blur', function () {
        GR.held = {}; GR.viewerHeld = {}; GR.keys = 0; GR.focused = false;
      });
      // Clicks and pointer moves on the picture, in its own pixels, for the replay viewer.
      canvas.addEventListener('pointerdown', function (event) {
        if (event.button !== 0) return;
        var box = canvas.getBoundingClientRect();
        GR.click = { x: Math.floor((event.clientX - box.left) * 320 / box.width),
                     y: Math.floor((event.clientY - box.top) * 240 / box.height) };
      });
      canvas.addEventListener('pointermove', function () { GR.pointerMoved = true; });
      window.addEventListener('focus', function () { GR.focused = true; });
      window.addEventListener('pointerdown', GR.unlockAudio);
      window.addEventListener('resize', GR.fit);
      document.addEventListener('fullscreenchange', GR.fit);
      GR.fit();
      return 1;
    },
    // The picture scaled by the largest whole step that fits, centred on black.
    fit: function () {
      var full = document.fullscreenElement != null;
      var room = document.getElementById('room') || GR.canvas.parentElement;
      var width = full ? screen.width : window.innerWidth;
      var height = full ? screen.height : window.innerHeight -
        (document.getElementById('controls') || { offsetHeight: 0 }).offsetHeight - 8;
      var scale = Math.max(1, Math.floor(Math.min(width / 320, height / 240)));
      if (!full) scale = Math.min(scale, GR.maxScale);
      GR.canvas.style.width = 320 * scale + 'px';
      GR.canvas.style.height = 240 * scale + 'px';
      if (room) room.style.height = (full ? screen.height : 240 * scale) + 'px';
    },
    fullScreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        var room = document.getElementById('room') || GR.canvas;
        if (room.requestFullscreen) room.requestFullscreen().catch(function () {});
      }
    },
    keyDown: function (event) {
      GR.unlockAudio();
      if (event.code === 'F11') {
        event.preventDefault();
        if (!event.repeat) GR.fullScreen();
        return;
      }
      var viewer = GR.viewerBits[event.code];
      if (viewer !== undefined && !(event.altKey && event.code === 'Enter')) {
        event.preventDefault();
        GR.viewerHeld[event.code] = viewer;
      }
      var bit = GR.keyBits[event.code];
      if (bit === undefined) return;
      event.preventDefault(); // arrows and space do not scroll the page
      GR.held[event.code] = bit;
      GR.keys |= bit;
    },
    keyUp: function (event) {
      delete GR.viewerHeld[event.code];
      if (GR.keyBits[event.code] === undefined) return;
      delete GR.held[event.code];
      var bits = 0;
      for (var code in GR.held) bits |= GR.held[code];
      GR.keys = bits;
    },
    // The first gamepad, as the desktop reads a controller: the standard layout's buttons in
    // SDL's order (A B X Y LB RB Back Start LS RS Guide, then LT RT), else the pad's own order.
    gamepadBits: function () {
      if (!navigator.getGamepads) return 0;
      var pads = navigator.getGamepads();
      var pad = null;
      for (var i = 0; i < pads.length && !pad; ++i) if (pads[i] && pads[i].connected) pad = pads[i];
      if (!pad) return 0;
      var bits = 0;
      var held = function (i) { return i < pad.buttons.length && pad.buttons[i].pressed; };
      var button = function (n) { return n >= 1 && n <= 24 ? 0x10 << (n - 1) : 0; };
      var x = pad.axes.length > 0 ? pad.axes[0] : 0;
      var y = pad.axes.length > 1 ? pad.axes[1] : 0;
      var dead = 16000 / 32767;
      if (pad.mapping === 'standard') {
        if (held(13) || y > dead) bits |= 0x01;
        if (held(14) || x < -dead) bits |= 0x02;
        if (held(15) || x > dead) bits |= 0x04;
        if (held(12) || y < -dead) bits |= 0x08;
        var order = [0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 16];
        for (var b = 0; b < order.length; ++b) if (held(order[b])) bits |= button(b + 1);
        if (held(6)) bits |= button(12);
        if (held(7)) bits |= button(13);
        if (held(9)) bits |= 0x10000000;
      } else {
        if (y > dead) bits |= 0x01;
        if (x < -dead) bits |= 0x02;
        if (x > dead) bits |= 0x04;
        if (y < -dead) bits |= 0x08;
        for (var n = 0; n < pad.buttons.length && n < 24; ++n) if (held(n)) bits |= button(n + 1);
        if (pad.buttons.length > 4 && held(4)) bits |= 0x10000000;
      }
      return bits;
    },

    // Browsers start sound only after a key or a click.
    unlockAudio: function () {
      if (GR.virtual) return;
      var AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      if (!GR.audio) {
        GR.audio = new AudioContext();
        for (var handle in GR.sounds) GR.decode(GR.sounds[handle]);
      }
      if (GR.audio.state === 'suspended') GR.audio.resume();
      var hint = document.getElementById('sound-hint');
      if (hint) hint.textContent = 'sound on';
      if (GR.music && !GR.music.voice) GR.playMusic();
    },
    decode: function (sound) {
      if (!GR.audio || sound.buffer || sound.decoding || !sound.bytes) return;
      sound.decoding = true;
      GR.audio.decodeAudioData(sound.bytes.buffer.slice(0), function (buffer) {
        sound.buffer = buffer;
        sound.decoding = false;
        if (GR.music && GR.music.handle === sound.handle && !GR.music.voice) GR.playMusic();
      }, function () {
        sound.decoding = false;
        console.warn('grandulo: cannot decode ' + sound.path);
      });
    },
    // Music is fetched when first played; the bytes stay for the rest of the visit.
    fetchMusic: function (sound) {
      if (sound.bytes || sound.fetching) return;
      sound.fetching = true;
      fetch(sound.url).then(function (response) {
        if (!response.ok) throw new Error(response.status);
        return response.arrayBuffer();
      }).then(function (data) {
        sound.bytes = new Uint8Array(data);
        GR.decode(sound);
      }).catch(function (error) {
        sound.fetching = false;
        console.warn('grandulo: cannot fetch ' + sound.url + ': ' + error);
      });
    },
    gainOf: function (sound) {
      if (!sound.gain) {
        sound.gain = GR.audio.createGain();
        sound.gain.gain.value = sound.volume;
        sound.gain.connect(GR.audio.destination);
      }
      return sound.gain;
    },
    // Starts a source `offsetMs` into the sound; the wanted music catches up with the time its
    // fetch took, so it stays where the game's clock has it.
    source: function (sound, offsetMs, loop) {
      var buffer = sound.buffer;
      var node = GR.audio.createBufferSource();
      node.buffer = buffer;
      node.loop = loop; // a looping track loops without a gap
      node.playbackRate.value = sound.rate;
      node.connect(GR.gainOf(sound));
      var offset = offsetMs / 1000;
      if (loop) offset %= buffer.duration;
      if (offset >= buffer.duration) return null;
      node.start(0, offset);
      return node;
    },
    playMusic: function () {
      var wanted = GR.music;
      var sound = GR.sounds[wanted.handle];
      if (!sound || !GR.audio || GR.audio.state === 'closed') return;
      if (!sound.buffer) {
        if (!sound.bytes) GR.fetchMusic(sound); else GR.decode(sound);
        return;
      }
      var late = performance.now() - wanted.startedAt;
      var node = GR.source(sound, wanted.offsetMs + late, wanted.loop);
      if (!node) return;
      var voice = wanted.id;
      GR.voices[voice] = { node: node, handle: wanted.handle };
      wanted.voice = voice;
      node.onended = function () { if (GR.voices[voice] && GR.voices[voice].node === node) delete GR.voices[voice]; };
    },

    // The player's folder goes to IndexedDB: written a moment after it changes, and when the
    // page is hidden.
    syncing: false,
    dirty: false,
    persist: function () {
      if (typeof IDBFS === 'undefined' || !GR.mounted) return;
      if (GR.syncing) { GR.dirty = true; return; }
      GR.syncing = true;
      GR.dirty = false;
      FS.syncfs(false, function (error) {
        GR.syncing = false;
        if (error) console.warn('grandulo: cannot keep the player\'s files: ' + error);
        if (GR.dirty) GR.persist();
        if (GR.afterSync) { var then = GR.afterSync; GR.afterSync = null; then(); }
      });
    },
    persistSoon: function () {
      if (GR.persistTimer) return;
      GR.persistTimer = setTimeout(function () { GR.persistTimer = 0; GR.persist(); }, 100);
    },
    // A replay the game has just saved is also offered as a download.
    download: function (path) {
      var bytes = FS.readFile(path);
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = path.split('/').pop();
      document.body.appendChild(link);
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
    },
    // A replay opened in the page is kept with the player's replays and played as from the
    // command line: the page starts again with it.
    openReplay: function (file) {
      if (!file) return;
      var name = file.name.replace(/[^A-Za-z0-9._ -]/g, '_');
      if (name.indexOf('.rep') < 0) name += '.rep';
      file.arrayBuffer().then(function (data) {
        try { FS.mkdir('/player/replays'); } catch (e) {}
        FS.writeFile('/player/replays/' + name, new Uint8Array(data));
        GR.afterSync = function () {
          // A test's virtual clock stays on.
          location.search = (GR.virtual ? '?virtual&' : '?') + 'replay=' + encodeURIComponent(name);
        };
        GR.persist();
      });
    },
  },

  grandulo_page_start__deps: ['$GR'],
  grandulo_page_start: function () {
    if (typeof document === 'undefined') return 0;
    return GR.start();
  },
  grandulo_page_end__deps: ['$GR'],
  grandulo_page_end: function () {
    // A page has nowhere to quit to: the game starts again at the title once its files are kept.
    if (GR.virtual) { Module['ended'] = true; return; }
    GR.afterSync = function () { location.reload(); };
    GR.persist();
  },
  grandulo_page_virtual__deps: ['$GR'],
  grandulo_page_virtual: function () {
    return GR.virtual ? 1 : 0;
  },
  grandulo_page_present__deps: ['$GR'],
  grandulo_page_present: function (pixels) {
    // A view of the program's memory, made again each time: growing the memory replaces it.
    GR.context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 320 * 240 * 4),
                                          320, 240), 0, 0);
    Module['passesShown'] = (Module['passesShown'] || 0) + 1;
  },
  grandulo_page_now_ms: function () {
    return performance.now();
  },
  grandulo_page_pad__deps: ['$GR'],
  grandulo_page_pad: function () {
    return GR.keys | GR.gamepadBits();
  },
  grandulo_page_title: function (text) {
    if (typeof document !== 'undefined') document.title = UTF8ToString(text);
  },
  grandulo_page_viewer__deps: ['$GR'],
  grandulo_page_viewer: function (clickX, clickY, moved) {
    var bits = 0;
    for (var code in GR.viewerHeld) bits |= GR.viewerHeld[code];
    HEAP32[clickX >> 2] = GR.click ? GR.click.x : -1;
    HEAP32[clickY >> 2] = GR.click ? GR.click.y : -1;
    HEAP32[moved >> 2] = GR.pointerMoved ? 1 : 0;
    GR.click = null;
    GR.pointerMoved = false;
    return bits;
  },
  grandulo_page_gamepad__deps: ['$GR'],
  grandulo_page_gamepad: function () {
    return GR.gamepadBits();
  },
  grandulo_page_focused__deps: ['$GR'],
  grandulo_page_focused: function () {
    return GR.focused && document.visibilityState !== 'hidden' ? 1 : 0;
  },
  grandulo_page_scale__deps: ['$GR'],
  grandulo_page_scale: function (scale) {
    if (scale <= 0) {
      if (!document.fullscreenElement) GR.fullScreen();
      return;
    }
    GR.maxScale = scale;
    if (document.fullscreenElement) document.exitFullscreen(); else GR.fit();
  },
  grandulo_page_shown_size__deps: ['$GR'],
  grandulo_page_shown_size: function (width, height) {
    HEAP32[width >> 2] = GR.canvas.offsetWidth;
    HEAP32[height >> 2] = GR.canvas.offsetHeight;
    return document.fullscreenElement ? 1 : 0;
  },
  grandulo_page_player_folder: function (out, size) {
    var folder = null;
    if (typeof document !== 'undefined') {
      folder = '/player/';
    } else if (typeof process !== 'undefined') {
      // Under node, where SDL would keep them.
      var env = process.env;
      var base = env.XDG_DATA_HOME || (env.HOME ? env.HOME + '/.local/share' : null);
      if (base) folder = base + '/grandulo/';
    }
    if (!folder) return 0;
    try { FS.mkdirTree(folder); } catch (e) {}
    stringToUTF8(folder, out, size);
    return 1;
  },

  grandulo_audio_load__deps: ['$GR'],
  grandulo_audio_load: function (handle, path, music) {
    path = UTF8ToString(path);
    var sound = { handle: handle, path: path, volume: 1, rate: 1 };
    if (music) {
      // Served beside the page: "<data>/music/NAME" -> "music/NAME".
      sound.url = 'music/' + path.split('/').pop();
      sound.music = true;
    } else {
      try { sound.bytes = FS.readFile(path); } catch (e) { return 0; }
    }
    GR.sounds[handle] = sound;
    GR.decode(sound);
    return 1;
  },
  grandulo_audio_release__deps: ['$GR'],
  grandulo_audio_release: function (handle) {
    for (var id in GR.voices) {
      if (GR.voices[id].handle === handle) {
        try { GR.voices[id].node.stop(); } catch (e) {}
        delete GR.voices[id];
      }
    }
    if (GR.music && GR.music.handle === handle) GR.music = null;
    var sound = GR.sounds[handle];
    if (sound && sound.gain) sound.gain.disconnect();
    delete GR.sounds[handle];
  },
  grandulo_audio_start__deps: ['$GR'],
  grandulo_audio_start: function (handle, offsetMs, loop, gain, rate) {
    var sound = GR.sounds[handle];
    if (!sound) return -1;
    sound.volume = gain;
    sound.rate = rate;
    if (sound.gain) sound.gain.gain.value = gain;
    var id = GR.nextVoice++;
    if (sound.music) {
      GR.music = { id: id, handle: handle, startedAt: performance.now(), offsetMs: offsetMs,
                   loop: !!loop, voice: 0 };
      if (GR.audio) GR.playMusic();
      return id;
    }
    // An effect that cannot sound now (no key pressed yet, still decoding) is skipped.
    if (!GR.audio || GR.audio.state !== 'running' || !sound.buffer) return -1;
    var node = GR.source(sound, offsetMs, !!loop);
    if (!node) return -1;
    GR.voices[id] = { node: node, handle: handle };
    node.onended = function () { delete GR.voices[id]; };
    return id;
  },
  grandulo_audio_halt__deps: ['$GR'],
  grandulo_audio_halt: function (id) {
    if (GR.music && GR.music.id === id) GR.music = null;
    var voice = GR.voices[id];
    if (!voice) return;
    try { voice.node.stop(); } catch (e) {}
    delete GR.voices[id];
  },
  grandulo_audio_gain__deps: ['$GR'],
  grandulo_audio_gain: function (handle, gain) {
    var sound = GR.sounds[handle];
    if (!sound) return;
    sound.volume = gain;
    if (sound.gain) sound.gain.gain.value = gain;
  },
  grandulo_audio_rate__deps: ['$GR'],
  grandulo_audio_rate: function (handle, rate) {
    var sound = GR.sounds[handle];
    if (!sound) return;
    sound.rate = rate;
    for (var id in GR.voices) {
      if (GR.voices[id].handle === handle) GR.voices[id].node.playbackRate.value = rate;
    }
  },
});
