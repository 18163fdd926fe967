// Haloscape player: plays the selected wallpaper and speaks the page bridge.
// See README.md for the address parameters, the events and state_config.json.
(function () {
  'use strict';

  // Length of one play of the built-in wallpaper (one drift of the gradient).
  var BUILTIN_CYCLE_MS = 8000;
  // How long a page that reached its play limit waits for SYNC before it
  // goes on by itself (another screen may never answer).
  var SYNC_WAIT_MS = 10000;
  var TICK_MS = 250;
  var MAX_EVENTS = 200;

  var params = new URLSearchParams(window.location.search);
  var video = document.getElementById('video');
  var builtin = document.getElementById('builtin');
  var overlay = document.getElementById('diagnostics');
  var picture = document.getElementById('picture');
  // The frame of an added page or address; made when one is shown.
  var frame = null;

  // Everything the diagnostics overlay shows; also readable from outside.
  var player = {
    mode: params.get('mode') || '',
    value: params.get('value') || '',
    // An added wallpaper: "video", "picture", "page" or "address", and
    // where it comes from.
    kind: params.get('kind') || '',
    src: params.get('src') || '',
    // What is shown: "video", "builtin", "picture" or "frame".
    show: 'builtin',
    debug: params.get('debug') || '',
    volume: toVolume(params.get('volume')),
    started: false,
    covered: false,
    waitingSync: false,
    screens: 1,
    playCount: 0,
    limitCount: 1,
    cycles: 0,
    sources: [],
    stateIndex: 0,
    builtin: true,
    builtinElapsed: 0,
    error: '',
    events: [],
    reports: [],
    ended: []
  };
  window.HaloscapePlayer = player;

  var syncTimer = null;
  var loadGeneration = 0;

  function toVolume(text) {
    var n = Number(text);
    if (!isFinite(n)) return 100;
    return Math.max(0, Math.min(100, Math.round(n)));
  }

  function log(message) {
    console.log('[player] ' + message);
  }

  // ---- media addresses ------------------------------------------------

  function veskAddress(theme, state) {
    return 'haloscape://vesk/?theme=' + encodeURIComponent(theme) +
      '&state=' + encodeURIComponent(state);
  }

  function gameAddress(id) {
    return 'haloscape://game/?id=' + encodeURIComponent(id);
  }

  // ---- state_config.json ----------------------------------------------

  // Reads ../state_config.json; calls back with its triple_list ([] when the
  // file is missing or not JSON).
  function readTripleList(callback) {
    var request = new XMLHttpRequest();
    var done = false;
    function finish(list) {
      if (done) return;
      done = true;
      callback(list);
    }
    request.onload = function () {
      try {
        var doc = JSON.parse(request.responseText);
        finish(doc && Array.isArray(doc.triple_list) ? doc.triple_list : []);
      } catch (e) {
        finish([]);
      }
    };
    request.onerror = function () { finish([]); };
    try {
      request.open('GET', '../state_config.json?t=' + Date.now());
      request.send();
    } catch (e) {
      finish([]);
    }
  }

  function findTheme(list, theme) {
    for (var i = 0; i < list.length; i++) {
      var entry = list[i];
      if (entry && entry.theme === theme && Array.isArray(entry.states)) return entry;
    }
    return null;
  }

  // ---- content ----------------------------------------------------------

  // Works out what the current mode and value play, then prepares it.
  function loadContent() {
    var generation = ++loadGeneration;
    player.error = '';
    if (player.mode === 'mine' && player.src) {
      if (player.kind === 'video') useSources([player.src], 1);
      else if (player.kind === 'picture') usePicture(player.src);
      else if (player.kind === 'page' || player.kind === 'address') useFrame(player.src);
      else useBuiltin();
      return;
    }
    if (player.mode === 'game' && player.value) {
      useSources([gameAddress(player.value)], 1);
      return;
    }
    if (player.mode === 'vesk' && player.value && player.value !== 'gray') {
      readTripleList(function (list) {
        if (generation !== loadGeneration) return;
        var entry = findTheme(list, player.value);
        var states = entry ? entry.states.filter(function (s) { return typeof s === 'string' && s; }) : [];
        if (!states.length) {
          player.error = 'theme "' + player.value + '" has no states';
          useBuiltin();
          return;
        }
        var limit = entry.limit > 0 ? Math.floor(entry.limit) : 1;
        useSources(states.map(function (s) { return veskAddress(player.value, s); }), limit);
      });
      return;
    }
    useBuiltin();
  }

  // Only one kind of content is on the page at a time.
  function clearOthers(keep) {
    if (keep !== 'picture') {
      picture.hidden = true;
      picture.removeAttribute('src');
    }
    if (keep !== 'frame') unloadFrame();
    if (keep !== 'video') {
      video.pause();
      video.removeAttribute('src');
      video.load();
      video.classList.add('hidden');
    }
  }

  // An added page or address plays in a sandboxed frame of its own origin:
  // it reaches neither this page nor the bridge, opens no windows and cannot
  // navigate this page away.
  function loadFrame() {
    if (frame || player.show !== 'frame') return;
    frame = document.createElement('iframe');
    frame.id = 'frame';
    frame.setAttribute('sandbox', 'allow-scripts allow-same-origin');
    frame.setAttribute('allow', 'autoplay');
    frame.setAttribute('referrerpolicy', 'no-referrer');
    frame.src = player.src;
    document.body.insertBefore(frame, overlay);
  }

  function unloadFrame() {
    if (!frame) return;
    frame.remove();
    frame = null;
  }

  function usePicture(src) {
    clearOthers('picture');
    player.show = 'picture';
    player.builtin = false;
    player.sources = [];
    player.limitCount = 1;
    builtin.classList.add('paused');
    picture.onerror = function () {
      player.error = 'cannot show ' + src;
      log(player.error);
      useBuiltin();
    };
    picture.src = src;
    picture.hidden = false;
    beginCycle();
  }

  function useFrame(src) {
    clearOthers('frame');
    unloadFrame();
    player.show = 'frame';
    player.builtin = false;
    player.sources = [];
    player.limitCount = 1;
    builtin.classList.add('paused');
    log('showing ' + src);
    beginCycle();
  }

  // Content without an end of its own (the built-in wallpaper, a picture,
  // a page) counts one play per BUILTIN_CYCLE_MS.
  function timed() {
    return player.show !== 'video';
  }

  function useSources(sources, limit) {
    clearOthers('video');
    player.show = 'video';
    announcePlaying = true;
    player.builtin = false;
    player.sources = sources;
    player.limitCount = limit;
    builtin.classList.add('paused');
    video.classList.remove('hidden');
    applyVolume();
    beginCycle();
  }

  function useBuiltin() {
    clearOthers('builtin');
    player.show = 'builtin';
    player.builtin = true;
    player.sources = [];
    player.limitCount = 1;
    beginCycle();
  }

  function running() {
    return player.started && !player.covered && !player.waitingSync;
  }

  // Starts the wallpaper from its first state (or the gradient from its
  // first frame); plays at once when the page may run.
  function beginCycle() {
    player.stateIndex = 0;
    player.builtinElapsed = 0;
    if (player.builtin) {
      restartBuiltinAnimation();
    } else if (player.show === 'video') {
      showSource(0, true);
    }
    applyRunState();
  }

  function showSource(index, fromStart) {
    var address = player.sources[index];
    if (video.getAttribute('src') !== address) {
      video.setAttribute('src', address);
      video.load();
    } else if (fromStart) {
      video.currentTime = 0;
    }
  }

  function restartBuiltinAnimation() {
    builtin.style.animation = 'none';
    void builtin.offsetWidth; // reflow, so the animation starts over
    builtin.style.animation = '';
  }

  // Plays or pauses whatever is shown according to the page's state.
  function applyRunState() {
    updateTicking();
    if (player.builtin) {
      builtin.classList.toggle('paused', !running());
      return;
    }
    if (player.show === 'frame') {
      // A page we cannot pause from here stops altogether while the desktop
      // is covered, and starts again when it is seen.
      if (player.covered) unloadFrame();
      else loadFrame();
      return;
    }
    if (player.show === 'picture') {
      // Not drawn while covered: an animated picture stops animating too.
      picture.style.visibility = player.covered ? 'hidden' : '';
      return;
    }
    if (running()) {
      var attempt = video.play();
      if (attempt && attempt.catch) {
        attempt.catch(function (e) { log('play refused: ' + e); });
      }
    } else {
      video.pause();
    }
  }

  function applyVolume() {
    video.volume = player.volume / 100;
    video.muted = player.volume === 0;
  }

  // One play of the whole wallpaper is over: report it, then go on or wait
  // for the other screens.
  function cycleComplete() {
    player.playCount += 1;
    player.cycles += 1;
    report();
    if (player.playCount >= player.limitCount) {
      player.waitingSync = true;
      applyRunState();
      clearTimeout(syncTimer);
      syncTimer = setTimeout(function () {
        log('no SYNC arrived, going on alone');
        resumeAfterSync();
      }, SYNC_WAIT_MS);
    } else {
      beginCycle();
    }
  }

  function resumeAfterSync() {
    clearTimeout(syncTimer);
    syncTimer = null;
    player.waitingSync = false;
    player.playCount = 0;
    beginCycle();
  }

  function report() {
    var message = {
      type: 'PLAY',
      time: Date.now(),
      data: {
        playCount: player.playCount,
        limitCount: player.limitCount,
        mode: player.mode,
        value: player.value
      }
    };
    var text = JSON.stringify(message);
    player.reports.push(message);
    if (player.reports.length > MAX_EVENTS) player.reports.shift();
    if (window.HaloscapeBridge && typeof window.HaloscapeBridge.publish === 'function') {
      window.HaloscapeBridge.publish(text);
    }
  }

  // The program's log shows when a video really plays, and which one: once
  // per wallpaper and once after each pause for a cover, not every state.
  var announcePlaying = true;
  video.addEventListener('playing', function () {
    if (!announcePlaying) return;
    announcePlaying = false;
    log('playing ' + video.currentSrc);
  });

  // Only applyRunState starts the video, and only while the page may run.
  // The engine can resume a video by itself (its own pause for a hidden or
  // frozen page ending): while covered or waiting, that is undone at once.
  video.addEventListener('play', function () {
    if (player.show !== 'video' || running()) return;
    log('the video started while it should rest: paused again');
    video.pause();
  });

  video.addEventListener('ended', function () {
    player.ended.push(player.sources[player.stateIndex]);
    if (player.ended.length > MAX_EVENTS) player.ended.shift();
    if (player.stateIndex + 1 < player.sources.length) {
      player.stateIndex += 1;
      showSource(player.stateIndex, true);
      applyRunState();
    } else {
      cycleComplete();
    }
  });

  video.addEventListener('canplay', function () {
    applyRunState();
  });

  video.addEventListener('error', function () {
    if (player.show !== 'video') return;
    var code = video.error ? video.error.code : 0;
    player.error = 'cannot play ' + player.sources[player.stateIndex] + ' (media error ' + code + ')';
    log(player.error);
    // Show the built-in wallpaper instead; it keeps reporting plays, so the
    // other screens are not held up.
    var limit = player.limitCount;
    useBuiltin();
    player.limitCount = limit;
  });

  // The built-in wallpaper's play clock, which stands still while paused.
  // It ticks only while something needs it (a timed wallpaper that runs, or
  // the overlay): a covered or video wallpaper's page then has no timer
  // waking it.
  var lastTick = Date.now();
  var tickTimer = null;
  function tick() {
    var now = Date.now();
    var step = now - lastTick;
    lastTick = now;
    if (timed() && running()) {
      player.builtinElapsed += step;
      if (player.builtinElapsed >= BUILTIN_CYCLE_MS) {
        player.builtinElapsed = 0;
        cycleComplete();
      }
    }
    if (!overlay.hidden) renderOverlay();
  }
  function updateTicking() {
    var needed = (timed() && running()) || !overlay.hidden;
    if (needed && tickTimer === null) {
      lastTick = Date.now();
      tickTimer = setInterval(tick, TICK_MS);
    } else if (!needed && tickTimer !== null) {
      clearInterval(tickTimer);
      tickTimer = null;
    }
    player.ticking = tickTimer !== null;
  }
  // The page may have started its wallpaper before this point.
  updateTicking();

  // ---- events from the program ---------------------------------------

  var handlers = {
    START: function () {
      // The program's log shows that the page runs, and from where.
      log('START ' + (player.mode || 'builtin') + ' ' + (player.value || ''));
      player.started = true;
      player.playCount = 0;
      player.waitingSync = false;
      clearTimeout(syncTimer);
      beginCycle();
    },
    SCREEN_NUM_CHANGE: function (data) {
      if (data && typeof data.num === 'number') player.screens = data.num;
    },
    SYNC: function () {
      resumeAfterSync();
    },
    COVER: function () {
      if (!player.covered) log('covered: paused');
      player.covered = true;
      applyRunState();
    },
    WAKEUP: function () {
      if (player.covered) {
        log('uncovered: playing');
        announcePlaying = true;
      }
      player.covered = false;
      applyRunState();
    },
    VOICE_CHANGED: function (data) {
      if (data && typeof data.volume === 'number') {
        if (toVolume(data.volume) !== player.volume) log('volume ' + toVolume(data.volume));
        player.volume = toVolume(data.volume);
        applyVolume();
      }
    },
    SWITCH_THEME: function (data) {
      if (!data || typeof data.theme !== 'string') return;
      player.mode = 'vesk';
      player.value = data.theme;
      player.playCount = 0;
      player.waitingSync = false;
      loadContent();
    },
    SWITCH_MINE: function (data) {
      if (!data || typeof data.id !== 'string' || typeof data.src !== 'string') return;
      player.mode = 'mine';
      player.value = data.id;
      player.kind = typeof data.kind === 'string' ? data.kind : '';
      player.src = data.src;
      player.playCount = 0;
      player.waitingSync = false;
      loadContent();
    },
    SWITCH_GAMEVIDEO: function (data) {
      if (!data || typeof data.id !== 'string') return;
      player.mode = 'game';
      player.value = data.id;
      player.playCount = 0;
      player.waitingSync = false;
      loadContent();
    },
    REFRESH: function () {
      // Reload with what is playing now, not with what the page began with.
      var next = new URLSearchParams();
      next.set('mode', player.mode);
      next.set('value', player.value);
      next.set('debug', player.debug);
      next.set('volume', String(player.volume));
      if (player.mode === 'mine') {
        next.set('kind', player.kind);
        next.set('src', player.src);
      }
      window.location.replace(window.location.pathname + '?' + next.toString());
    },
    debug: function () {
      overlay.hidden = !overlay.hidden;
      if (!overlay.hidden) renderOverlay();
    }
  };

  function publish(event) {
    if (typeof event === 'string') {
      try {
        event = JSON.parse(event);
      } catch (e) {
        return;
      }
    }
    if (!event || typeof event.type !== 'string') return;
    player.events.push({ type: event.type, time: event.time, data: event.data });
    if (player.events.length > MAX_EVENTS) player.events.shift();
    var handler = Object.prototype.hasOwnProperty.call(handlers, event.type) ? handlers[event.type] : null;
    if (handler) handler(event.data);
    if (!overlay.hidden) renderOverlay();
    updateTicking();
  }

  window.HaloscapeJSSDK = window.HaloscapeJSSDK || {};
  window.HaloscapeJSSDK.publish = publish;

  // ---- diagnostics ------------------------------------------------------

  function renderOverlay() {
    var last = player.events.length ? player.events[player.events.length - 1].type : '-';
    var lines = [
      'mode ' + (player.mode || '-') + '  value ' + (player.value || '-'),
      'content ' + (player.builtin ? 'built-in' : player.show === 'video' ? player.sources[player.stateIndex] || '-'
        : player.show + ' ' + player.src),
      'state ' + (player.builtin ? '-' : (player.stateIndex + 1) + '/' + player.sources.length),
      'started ' + player.started + '  covered ' + player.covered + '  waiting sync ' + player.waitingSync,
      'plays ' + player.playCount + '/' + player.limitCount + '  cycles ' + player.cycles,
      'screens ' + player.screens + '  volume ' + player.volume,
      'time ' + (timed() ? (player.builtinElapsed / 1000).toFixed(1) : video.currentTime.toFixed(1)) +
        (timed() ? '' : ' / ' + (isFinite(video.duration) ? video.duration.toFixed(1) : '?')),
      'last event ' + last,
      player.error ? 'error ' + player.error : ''
    ];
    overlay.textContent = lines.filter(Boolean).join('\n');
  }

  applyVolume();
  loadContent();
  // Opened outside the program (no bridge): nobody sends START, so begin.
  if (!window.HaloscapeBridge) handlers.START();
})();
