// The page's side of the web desktop (web_backend.cpp): the canvas, the
// stage around it, full screen, the clock, the sleep and the end. The page
// hands over Module.canvas (the window) and Module.stage (what covers the
// page and goes full screen) and hears of the end through Module.onEnd.
mergeInto(LibraryManager.library, {
  $TwWeb: {
    ctx: null,
    image: null,
    imageAt: 0,
    channel: null,
    wake: null,
  },

  // Takes the page's canvas; the pointer's position, as the page last saw
  // it (the start click), goes to x and y, in CSS pixels.
  tw_web_open__deps: ['$TwWeb'],
  tw_web_open: function (x, y) {
    var canvas = Module['canvas'];
    if (!canvas || !Module['stage'] || !canvas.getContext) return 0;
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
    return 1;
  },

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

  tw_web_place: function (left, top, width, height) {
    var style = Module['canvas'].style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  },

  // One ImageData over the module's memory, made once (the memory does not
  // grow), and one putImageData per frame.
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
  // browser runs its events and paints, and the loop goes on `ms` later.
  tw_web_sleep__deps: ['$TwWeb', '$Asyncify'],
  tw_web_sleep: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      TwWeb.wake = function () {
        setTimeout(wakeUp, ms);
      };
      TwWeb.channel.port2.postMessage(0);
    });
  },

  // The end of the run: put aside for good, the stack is never resumed and
  // the page lets this instance go.
  tw_web_end__deps: ['$TwWeb', '$Asyncify'],
  tw_web_end: function (status) {
    if (TwWeb.channel) {
      TwWeb.channel.port1.onmessage = null;
      TwWeb.channel.port1.close();
    }
    TwWeb.image = null;
    var onEnd = Module['onEnd'];
    Asyncify.handleSleep(function () {
      if (onEnd) setTimeout(function () { onEnd(status); }, 0);
    });
  },
});
