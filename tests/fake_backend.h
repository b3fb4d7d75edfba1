// A scripted desktop for driving the portable code without a display: the
// pointer and the clock follow scripts, presents are kept, messages are
// queued by the test, and ending the process throws ProcessEnded.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace tw::testing {

struct ProcessEnded {
  int status;
};

class FakeBackend : public Backend {
 public:
  // A queued message: a button press or a close request.
  struct Message {
    enum Kind { kButton, kClose } kind;
    int16_t button = 0;
  };

  void SetHandlers(WindowEvents* events) override { events_ = events; }
  void ShowWindow() override {
    calls.push_back("ShowWindow");
    shown = true;
  }
  void Present(const Surface& frame) override {
    calls.push_back("Present");
    ++presents;
    if (keep_presented) {
      presented = std::make_unique<Surface>(640, 480);
      BitBlt(*presented, 0, 0, 640, 480, frame, 0, 0, SRCCOPY);
    }
  }
  // With `banded`, the present takes the frame's rows as the loop hands
  // them over, each band copied into `presented` as it comes.
  bool StartPresent(const Surface&) override {
    calls.push_back("StartPresent");
    if (banded) {
      bands.clear();
      if (keep_presented) presented = std::make_unique<Surface>(640, 480);
    }
    return banded;
  }
  void PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) override {
    calls.push_back("PresentRows");
    bands.emplace_back(row_begin, row_end);
    if (keep_presented)
      BitBlt(*presented, 0, row_begin, 640, row_end - row_begin, frame, 0, row_begin, SRCCOPY);
  }
  void FinishPresent(const Surface&) override {
    calls.push_back("FinishPresent");
    ++presents;
  }
  void UnloadWindow() override {
    calls.push_back("UnloadWindow");
    if (events_) events_->Unload(0);
  }
  [[noreturn]] void EndProcess(int status) override {
    calls.push_back("EndProcess");
    throw ProcessEnded{status};
  }
  bool GetCursorPos(Point* p) override {
    calls.push_back("GetCursorPos");
    if (!pointer.empty()) {
      cursor = pointer.front();
      pointer.pop_front();
    }
    *p = cursor;
    return true;
  }
  double SecondsSinceMidnight() override {
    calls.push_back("SecondsSinceMidnight");
    if (!clock.empty()) {
      now = clock.front();
      clock.pop_front();
    }
    return now;
  }
  void PumpMessages() override {
    calls.push_back("PumpMessages");
    while (!messages.empty()) {
      Message m = messages.front();
      messages.pop_front();
      if (!events_) continue;
      if (m.kind == Message::kClose)
        events_->Unload(0);
      else
        events_->MouseDown(m.button, 0, static_cast<float>(cursor.x), static_cast<float>(cursor.y));
    }
    if (on_pump) on_pump();
  }
  void SleepEx(uint32_t ms, bool alertable) override {
    calls.push_back("SleepEx");
    last_sleep_ms = ms;
    last_sleep_alertable = alertable;
  }
  int EnumDisplaySettingsA(const char*, uint32_t n, DevMode* mode) override {
    calls.push_back("EnumDisplaySettingsA");
    if (n == ENUM_CURRENT_SETTINGS) {
      *mode = current;
      return 1;
    }
    if (n >= modes.size()) return 0;
    *mode = modes[n];
    return 1;
  }
  int32_t ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) override {
    calls.push_back("ChangeDisplaySettingsA");
    changes.push_back(*mode);
    change_flags.push_back(flags);
    if (refuse_changes) return DISP_CHANGE_FAILED;
    if (mode->dmFields & DM_PELSWIDTH) current.dmPelsWidth = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) current.dmPelsHeight = mode->dmPelsHeight;
    return DISP_CHANGE_SUCCESSFUL;
  }

  // Scripts and records, all public for the tests.
  std::deque<Point> pointer;  // one entry per GetCursorPos; the last one stays
  Point cursor{};
  std::deque<double> clock;  // one entry per SecondsSinceMidnight
  double now = 0;
  std::deque<Message> messages;
  std::function<void()> on_pump;  // runs at the end of every PumpMessages
  std::vector<std::string> calls;
  bool shown = false;
  int presents = 0;
  bool keep_presented = true;
  bool banded = false;
  std::vector<std::pair<int32_t, int32_t>> bands;  // the last banded present's
  std::unique_ptr<Surface> presented;
  uint32_t last_sleep_ms = 0;
  bool last_sleep_alertable = false;
  std::vector<DevMode> modes;  // what mode numbers 0, 1, ... enumerate
  DevMode current;             // what ENUM_CURRENT_SETTINGS reads
  std::vector<DevMode> changes;
  std::vector<uint32_t> change_flags;
  bool refuse_changes = false;

 private:
  WindowEvents* events_ = nullptr;
};

}  // namespace tw::testing
