// The page around the browser build: loading bar, saved data in IndexedDB, sound after the first
// tap, full screen, and the page's parameters as the program's command line.
//   ?scenario=URL   replays a level script fetched from URL (as --scenario)
//   ?args=...       more arguments, separated by spaces (--headless --scene GamePlay --level 1)
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const progress = document.getElementById('progress');
  const statusText = document.getElementById('status');
  const loading = document.getElementById('loading');
  const ended = document.getElementById('ended');
  const dataDir = '/data';

  const extra = (params.get('args') || '').split(' ').filter((a) => a.length);
  // The saved data is IndexedDB's unless the arguments name another folder (then in memory).
  const args = extra.includes('--data-dir') ? extra : ['--data-dir', dataDir, ...extra];
  const scenarioUrl = params.get('scenario');
  if (scenarioUrl) args.push('--scenario', '/tmp/scenario.json');

  // What the saved data is doing, for the page's tests: 'loading', 'ready', 'unavailable'.
  const data = { state: 'loading', syncing: false, again: false, writes: 0, error: null };

  function setProgress(fraction, text) {
    progress.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text) statusText.textContent = text;
  }

  // IndexedDB's copy of the data folder is replaced in one transaction, so a tab closed during
  // a write leaves the old files or the new ones. Writes that come while one goes wait for it.
  function persistData() {
    if (data.state !== 'ready') return;  // an unreadable store is never written over
    if (data.syncing) {
      data.again = true;
      return;
    }
    data.syncing = true;
    watchTransactions();
    Module.FS.syncfs(false, (err) => {
      if (!data.syncing) return;  // already ended by an abort
      data.syncing = false;
      if (err) {
        data.error = String(err);
        console.warn('robotruck: the saved data could not be written to the browser: ' + err);
      } else {
        data.writes++;
      }
      if (data.again) {
        data.again = false;
        persistData();
      }
    });
  }

  // emscripten's IndexedDB file system never calls back when its transaction is aborted (the
  // quota reached, the browser's storage going away): the abort ends the write here instead,
  // and the next write sends the changes again.
  function watchTransactions() {
    for (const db of Object.values(Module.IDBFS.dbs || {})) {
      if (db.robotruckWatched) continue;
      db.robotruckWatched = true;
      const transaction = db.transaction;
      db.transaction = function (...args) {
        const t = transaction.apply(this, args);
        t.addEventListener('abort', () => {
          if (!data.syncing) return;
          data.syncing = false;
          data.error = String(t.error || 'the write was aborted');
          console.warn('robotruck: the saved data could not be written to the browser: ' + data.error);
          if (data.again) {
            data.again = false;
            persistData();
          }
        });
        return t;
      };
    }
  }

  function mountData() {
    const FS = Module.FS;
    FS.mkdir(dataDir);
    FS.mount(Module.IDBFS, {}, dataDir);
    Module.addRunDependency('saved data');
    FS.syncfs(true, (err) => {
      if (err) {
        // Playing on is better than not playing; nothing is written, so what the browser holds
        // stays as it was.
        data.state = 'unavailable';
        data.error = String(err);
        console.warn('robotruck: the saved data cannot be read in this browser (' + err +
                     '); progress will not be kept');
      } else {
        data.state = 'ready';
      }
      Module.removeRunDependency('saved data');
    });
  }

  async function fetchScenario() {
    if (!scenarioUrl) return;
    Module.addRunDependency('scenario');
    try {
      const response = await fetch(scenarioUrl);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      const text = await response.text();
      try { Module.FS.mkdir('/tmp'); } catch (e) { /* already there */ }
      Module.FS.writeFile('/tmp/scenario.json', text);
    } catch (e) {
      console.error('robotruck: cannot fetch the scenario ' + scenarioUrl + ': ' + e);
    }
    Module.removeRunDependency('scenario');
  }

  // Browsers start sound only after a gesture on the page: the first tap or key resumes it.
  function resumeSound() {
    const contexts = [];
    if (Module.SDL2 && Module.SDL2.audioContext) contexts.push(Module.SDL2.audioContext);
    for (const context of contexts)
      if (context.state === 'suspended') context.resume();
  }
  for (const kind of ['pointerdown', 'touchstart', 'keydown'])
    window.addEventListener(kind, resumeSound, { capture: true, passive: true });

  // Full screen, turned sideways where the browser allows locking the orientation.
  const fullscreen = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled && !document.webkitFullscreenEnabled)
    fullscreen.classList.add('hidden');
  fullscreen.addEventListener('click', async () => {
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
        return;
      }
      const root = document.documentElement;
      await (root.requestFullscreen ? root.requestFullscreen({ navigationUI: 'hide' })
                                    : root.webkitRequestFullscreen());
      if (screen.orientation && screen.orientation.lock)
        await screen.orientation.lock('landscape').catch(() => {});
    } catch (e) {
      console.warn('robotruck: full screen refused: ' + e);
    }
    document.getElementById('canvas').focus();
  });

  // A page being closed or hidden writes out what is not yet written.
  window.addEventListener('pagehide', persistData);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') persistData();
  });

  const canvas = document.getElementById('canvas');
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    ended.hidden = false;
    ended.textContent = 'The graphics stopped; reload the page to play on.';
  });

  // Asks the running game a question by name (robotruck_<name>, one text argument). Called
  // directly: ccall would wait for the game's loop, which is always waiting for a frame.
  function ask(name, text, returnsText) {
    if (!Module.calledRun || window.robotruckExitCode !== undefined) return returnsText ? '' : 0;
    const size = Module.lengthBytesUTF8(text) + 1;
    const p = Module._malloc(size);
    Module.stringToUTF8(text, p, size);
    const answer = Module['_robotruck_' + name](p);
    Module._free(p);
    return returnsText ? Module.UTF8ToString(answer) : answer;
  }

  window.Module = {
    // Where a button, control or "advertisement/close" is on the page, {x, y, w, h}, or null.
    tapTarget: (path) => {
      const text = ask('tap_target', path, true);
      return text ? JSON.parse(text) : null;
    },
    // An on-screen control's axis value, or 1 for a button held.
    controlValue: (name) => ask('control_value', name, false),
    canvas,
    arguments: args,
    data,
    persistData,
    print: (text) => console.log(text),
    // The program's warnings and errors; its own "error:" lines are the page's errors.
    printErr: (text) => (text.startsWith('error:') ? console.error(text) : console.warn(text)),
    preRun: [
      () => {
        Module.ENV.ROBOTRUCK_CONTENT = '/content';
        mountData();
        fetchScenario();
      },
    ],
    // emscripten's download reports "Downloading data... (done/total)".
    setStatus: (text) => {
      const m = text.match(/\((\d+(?:\.\d+)?)\/(\d+)\)/);
      if (m) setProgress(Number(m[1]) / Number(m[2]), 'Loading ' +
                         Math.round(Number(m[2]) / 1048576) + ' MB');
      else if (text) statusText.textContent = text;
    },
    monitorRunDependencies: (left) => {
      if (left === 0) setProgress(1, 'Starting');
    },
    onRuntimeInitialized: () => {
      Module.mainStartedAt = performance.now();  // for the benchmark: the program's own time
      loading.remove();
      canvas.focus();
    },
    // The program's last word: what main returned.
    programEnded: (code) => {
      Module.mainEndedAt = performance.now();
      window.robotruckExitCode = code;
      persistData();
      ended.hidden = false;
      ended.textContent = code === 0 ? 'The game has ended.' : 'The game stopped (code ' + code + ').';
    },
    onAbort: (what) => {
      window.robotruckExitCode = -1;
      ended.hidden = false;
      ended.textContent = 'The game stopped: ' + what;
    },
  };
  setProgress(0.02, 'Loading');
})();
