// The frame loop's cost as it runs, phase by phase: a desktop that passes
// every call on to the real one and times what happens between and inside
// them. Once the loop runs, its frame is a fixed sequence of desktop calls
// (the pointer, the present, the clock, the messages, the sleep), so the
// time from the pointer to the present is the composition, and so on. When
// the process ends, one line on stderr gives each phase's time per frame.
// TARNWICK_VERBOSE puts the program's desktop inside one (RunProgram).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend.h"

namespace tw {

class LoopMeter : public Backend {
 public:
  explicit LoopMeter(std::unique_ptr<Backend> inner);

  // The phases of a frame, in the loop's order; kRest is the history, the
  // counters and the clock.
  enum Phase { kPointer, kCompose, kPresent, kPump, kSleep, kRest, kPhases };
  struct Totals {
    int64_t frames = 0;         // frames whose phases are summed
    int64_t left_out = 0;       // frames longer than kLongFrame, not summed
    double wall[kPhases] = {};  // seconds spent in each phase over `frames`
    int64_t sampled = 0;        // frames whose processor time was read
    double cpu[kPhases] = {};   // the thread's processor seconds in each, over `sampled`
    // The present took the frame in bands (PresentRows): their processor
    // time is in kCompose's, their wall time in kPresent's.
    bool banded = false;
  };
  const Totals& Measured() const { return totals_; }
  // The line the end of the process prints.
  void Report() const;

  void SetHandlers(WindowEvents* events) override { inner_->SetHandlers(events); }
  void ShowWindow() override { inner_->ShowWindow(); }
  void Present(const Surface& frame) override;
  bool StartPresent(const Surface& frame) override;
  void PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) override;
  void FinishPresent(const Surface& frame) override;
  void UnloadWindow() override { inner_->UnloadWindow(); }
  [[noreturn]] void EndProcess(int status) override;
  bool GetCursorPos(Point* p) override;
  double SecondsSinceMidnight() override;
  void PumpMessages() override;
  void SleepEx(uint32_t milliseconds, bool alertable) override;
  int EnumDisplaySettingsA(const char* device, uint32_t mode_number, DevMode* mode) override {
    return inner_->EnumDisplaySettingsA(device, mode_number, mode);
  }
  int32_t ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) override {
    return inner_->ChangeDisplaySettingsA(mode, flags);
  }

  // A frame longer than this was stopped or starved (a SIGSTOP, a loaded
  // machine): it would swamp the sums, so it is counted apart.
  static constexpr double kLongFrame = 0.05;
  // The processor time is read on one frame in this many: reading it is a
  // system call of about a microsecond, the clock's reading a tenth of that.
  static constexpr int64_t kCpuEvery = 8;

 private:
  // The time since the last mark belongs to phase `p`.
  void Mark(Phase p);

  std::unique_ptr<Backend> inner_;
  const bool cpu_known_;  // the system gives the thread's processor time
  bool running_ = false;  // the first frame has begun
  bool sampling_ = false;
  double frame_start_ = 0, last_ = 0, last_cpu_ = 0;
  double wall_[kPhases] = {}, cpu_[kPhases] = {};  // the frame being measured
  Totals totals_;
};

}  // namespace tw
