// Runs before the game in the page: the player's folder from IndexedDB, the game's own files
// as the working directory, the command line from the address, and the page's buttons.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/player');
  FS.mount(IDBFS, {}, '/player');
  addRunDependency('player-files');
  FS.syncfs(true, function (error) {
    if (error) console.warn('grandulo: cannot read the player\'s files: ' + error);
    GR.mounted = true;
    removeRunDependency('player-files');
  });
  // Saves, keys and replays are written to a temporary name and renamed: each write under the
  // player's folder is kept in IndexedDB a moment later, and a saved replay is downloaded.
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    if (to.indexOf('/player/') !== 0) return;
    GR.persistSoon();
    if (/\.rep$/.test(to)) GR.download(to);
  };
  var close = FS.close;
  FS.close = function (stream) {
    var path = stream.path || '';
    close(stream);
    if (path.indexOf('/player/') === 0 && (stream.flags & 3) !== 0) GR.persistSoon();
  };
});

Module['onRuntimeInitialized'] = function () {
  FS.chdir('/game');
};
Module['postRun'] = Module['postRun'] || [];
Module['postRun'].push(function () {
  // ?virtual: the browser's frames run no pass; the test hook does.
  if (GR.virtual) Module['pauseMainLoop']();
  Module['started'] = true;
});

(function () {
  var params = new URLSearchParams(location.search);
  var replay = params.get('replay');
  Module['arguments'] = replay ? ['/player/replays/' + replay.replace(/\//g, '_')] : [];
  // The test hook of ?virtual: passes run only when asked, on the virtual clock.
  Module['runPasses'] = function (count) {
    return Module['_grandulo_run_passes'](count);
  };
  // Resolves once the player's files are in IndexedDB.
  Module['keepPlayerFiles'] = function () {
    return new Promise(function (resolve) { GR.afterSync = resolve; GR.persist(); });
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') GR.persist();
  });
  window.addEventListener('DOMContentLoaded', function () {
    var picker = document.getElementById('replay-file');
    if (picker) picker.addEventListener('change', function () { GR.openReplay(picker.files[0]); });
    var full = document.getElementById('full-screen');
    if (full) full.addEventListener('click', function () { GR.fullScreen(); });
    var canvas = document.getElementById('screen');
    canvas.addEventListener('dragover', function (event) { event.preventDefault(); });
    canvas.addEventListener('drop', function (event) {
      event.preventDefault();
      GR.openReplay(event.dataTransfer.files[0]);
    });
  });
})();
