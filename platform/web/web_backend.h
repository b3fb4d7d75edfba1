// The desktop of a web page: the page's canvas as the window, inside a stage
// element that covers the page and goes full screen; the pointer (mouse, pen
// or touch) from the page's Pointer Events, read as web_input.h says; the
// frame clock, the present, full screen, the sleep and the end through the
// few JavaScript functions of web_desktop.js.
// The page (index.html) hands its elements over as Module.canvas and
// Module.stage and hears of the end through Module.onEnd.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/present_geometry.h"
#include "platform/web/web_input.h"
#include "platform/web/web_layout.h"

namespace tw::web {

class WebBackend : public Backend {
 public:
  // Takes the page's canvas and starts listening to the pointer. Returns null
  // with a one-line `error` when the page gives no canvas to draw on.
  static std::unique_ptr<WebBackend> Open(const WindowSpec& settings, std::string* error);
  ~WebBackend() override;

  void SetHandlers(WindowEvents* events) override { events_ = events; }
  void ShowWindow() override;
  void Present(const Surface& frame) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess(int status) override;

  bool GetCursorPos(Point* p) override;
  double SecondsSinceMidnight() override;
  void PumpMessages() override;
  void SleepEx(uint32_t milliseconds, bool alertable) override;

  int EnumDisplaySettingsA(const char* device, uint32_t mode_number, DevMode* mode) override;
  int32_t ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) override;

  // From the page's pointer events, between the loop's frames.
  void OnPointer(const PointerEvent& e, int16_t shift);

 private:
  WebBackend() = default;
  // Measures the stage and moves the canvas when its layout has changed.
  void Place();

  struct Press {
    int16_t button;
    int16_t shift;
    double css_x, css_y;
  };
  WindowEvents* events_ = nullptr;
  Colour back_color_ = 0;
  int32_t width_ = 640, height_ = 480;
  StageLayout layout_;
  bool placed_ = false;
  PointerInput input_;
  double pointer_x_ = 0, pointer_y_ = 0;  // CSS pixels of the stage, as the loop sees it
  double seen_x_ = 0, seen_y_ = 0;        // and as the page last saw it
  bool painting_ = false;                 // the frame being composed is painted
  std::vector<Press> presses_;            // waiting for PumpMessages
  std::vector<uint32_t> image_;           // what the canvas is given, opaque
};

}  // namespace tw::web
