// The page's side of the web desktop (web_backend.cpp): the canvas, the
// stage around it, the pointer's events, full screen, the clock, the sleep
// and the end. The page hands over Module.canvas (the window) and
// Module.stage (what covers the page and goes full screen) and hears of the
// end through Module.onEnd.
mergeInto(LibraryManager.library, {
  $TwWeb: {
    ctx: null,
    image: null,
    imageAt: 0,
    channel: null,
    wake: null,
    wakeUp: null,
    timer: null,
    animation: 0,
    seen: null,
    listeners: [],

    // The pending sleep ends now: `painting` 1 when an animation frame
    // begins, so that the frame the loop composes next is the one painted.
    resume: function (painting) {
      var wakeUp = TwWeb.wakeUp;
      if (!wakeUp) return;
      TwWeb.wakeUp = null;
      TwWeb.wake = null;
      if (TwWeb.timer !== null) {
        clearTimeout(TwWeb.timer);
        TwWeb.timer = null;
      }
      wakeUp(painting);
    },

    // The browser's own frame clock. The browser paints right after its
    // animation frame callbacks, so the frame composed here, with the input
    // that came before them, is the one on the screen; and the canvas is
    // written once per painted frame.
    animate: function () {
      TwWeb.animation = requestAnimationFrame(TwWeb.animate);
      TwWeb.resume(1);
    },

    listen: function (target, type, handler, options) {
      target.addEventListener(type, handler, options);
      TwWeb.listeners.push([target, type, handler, options]);
    },

    close: function () {
      if (TwWeb.animation) cancelAnimationFrame(TwWeb.animation);
      TwWeb.animation = 0;
      TwWeb.listeners.forEach(function (l) { l[0].removeEventListener(l[1], l[2], l[3]); });
      TwWeb.listeners = [];
      TwWeb.wakeUp = null;
      TwWeb.wake = null;
      if (TwWeb.timer !== null) clearTimeout(TwWeb.timer);
      TwWeb.timer = null;
      if (TwWeb.channel) {
        TwWeb.channel.port1.onmessage = null;
        TwWeb.channel.port1.close();
        TwWeb.channel = null;
      }
      TwWeb.image = null;
    },
  },

  // Takes the page's canvas and starts the frame clock and the pointer's
  // events, each handed to on_pointer(user, phase, kind, id, button, shift,
  // x, y, ms) (web_input.h). The pointer's position, as the page
  // last saw it (the start click), goes to x and y, in CSS pixels.
  tw_web_open__deps: ['$TwWeb'],
  tw_web_open: function (x, y, onPointer, user) {
    var canvas = Module['canvas'], stage = Module['stage'];
    if (!canvas || !stage || !canvas.getContext) return 0;
    var pointer = Module['pointer'] || [0, 0];
    HEAPF64[x >> 3] = pointer[0];
    HEAPF64[y >> 3] = pointer[1];
    TwWeb.ctx = canvas.getContext('2d', {alpha: false});
    if (!TwWeb.ctx) return 0;
    // The sleep's wake-up call: a timeout set from a message handler is not
    // nested in the timeouts before it, so the browser keeps it at 1 ms
    // instead of stretching it to 4 ms as it does for a chain of timeouts.
    TwWeb.channel = new MessageChannel();
    TwWeb.channel.port1.onmessage = function () {
      var wake = TwWeb.wake;
      TwWeb.wake = null;
      if (wake) wake();
    };
    // Pointer Events move the pointer, for mouse, pen and touch alike, and
    // make a touch's taps; a mouse's or a pen's buttons come as mousedown,
    // which every browser sends for each button, chorded or not. On the
    // stage as well as the document, since some browsers (iPhone Safari) do
    // not pass a plain element's events on to the document; each event is
    // taken once.
    var phases = {pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3, mousedown: 4};
    var kinds = {mouse: 0, pen: 1, touch: 2};
    var handler = function (e) {
      if (TwWeb.seen === e) return;
      TwWeb.seen = e;
      // Handled: no text selection, no middle-button scrolling; after a
      // touch, no mouse events made up from it.
      if (e.type === 'mousedown' || (e.type === 'pointerdown' && e.pointerType === 'touch'))
        e.preventDefault();
      var kind = e.type === 'mousedown' ? 0 : kinds[e.pointerType];
      if (kind === undefined) kind = 2;
      var shift = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
      {{{ makeDynCall('viiiiiiddd', 'onPointer') }}}(user, phases[e.type], kind, e.pointerId | 0,
                                                     e.button | 0, shift, e.clientX, e.clientY,
                                                     e.timeStamp);
    };
    for (var type in phases) {
      TwWeb.listen(document, type, handler, true);
      TwWeb.listen(stage, type, handler, false);
    }
    TwWeb.animation = requestAnimationFrame(TwWeb.animate);
    return 1;
  },

  tw_web_close__deps: ['$TwWeb'],
  tw_web_close: function () { TwWeb.close(); },

  tw_web_show__deps: ['$TwWeb'],
  tw_web_show: function (red, green, blue) {
    var canvas = Module['canvas'];
    TwWeb.ctx.fillStyle = 'rgb(' + red + ',' + green + ',' + blue + ')';
    TwWeb.ctx.fillRect(0, 0, canvas.width, canvas.height);
    canvas.style.display = 'block';
  },

  // The stage's size in CSS pixels; returns devicePixelRatio.
  tw_web_measure: function (width, height) {
    var rect = Module['stage'].getBoundingClientRect();
    HEAPF64[width >> 3] = rect.width;
    HEAPF64[height >> 3] = rect.height;
    return window.devicePixelRatio || 1;
  },

  // The canvas keeps its own size in CSS pixels and is scaled by a
  // transform: a CSS width is kept in 1/64 of a CSS pixel, which at some
  // ratios (1280 device pixels at 3 are 426.67 CSS pixels) is not the width
  // asked for, and the browser then stretches the picture by a fraction of a
  // pixel, one column doubled. The corner is a whole number of 1/64ths.
  tw_web_place: function (left, top, width, height) {
    var canvas = Module['canvas'], style = canvas.style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = canvas.width + 'px';
    style.height = canvas.height + 'px';
    style.transform = 'scale(' + width / canvas.width + ',' + height / canvas.height + ')';
  },

  // One ImageData over the module's memory, made once (the memory does not
  // grow), and one putImageData per painted frame.
  tw_web_present__deps: ['$TwWeb'],
  tw_web_present: function (pixels, width, height) {
    if (TwWeb.image === null || TwWeb.imageAt !== pixels) {
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
      TwWeb.image = new ImageData(bytes, width, height);
      TwWeb.imageAt = pixels;
    }
    TwWeb.ctx.putImageData(TwWeb.image, 0, 0);
  },

  // 1: into full screen, where the browser allows it (it needs a click not
  // long before, and a frame's permission); 0: back to the page. Returns
  // whether the request could be made; the browser's answer comes later.
  tw_web_fullscreen: function (on) {
    var stage = Module['stage'];
    if (on) {
      if (document.fullscreenElement === stage) return 1;
      if (!document.fullscreenEnabled || !stage.requestFullscreen) return 0;
      stage.requestFullscreen().catch(function () {});
      return 1;
    }
    if (document.fullscreenElement && document.exitFullscreen)
      document.exitFullscreen().catch(function () {});
    return 1;
  },

  tw_web_seconds_since_midnight: function () {
    var d = new Date();
    return (d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
  },

  // The loop's sleep: the program's stack is put aside (Asyncify), the
  // browser runs its events, and the loop goes on `ms` later, or sooner,
  // when an animation frame begins. Returns 1 in that case, 0 otherwise.
  tw_web_sleep__deps: ['$TwWeb', '$Asyncify'],
  tw_web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      TwWeb.wakeUp = wakeUp;
      TwWeb.wake = function () {
        TwWeb.timer = setTimeout(function () {
          TwWeb.timer = null;
          TwWeb.resume(0);
        }, ms);
      };
      TwWeb.channel.port2.postMessage(0);
    });
  },

  // The end of the run: put aside for good, the stack is never resumed and
  // the page lets this instance go.
  tw_web_end__deps: ['$TwWeb', '$Asyncify'],
  tw_web_end: function (status) {
    TwWeb.close();
    var onEnd = Module['onEnd'];
    Asyncify.handleSleep(function () {
      if (onEnd) setTimeout(function () { onEnd(status); }, 0);
    });
  },
});
