/*
 * Charges the time between consecutive marks to a phase while forwarding to the wrapped desktop.
 * GetCursorPos closes one frame and opens the next; the other timed calls take the time before
 * forwarding, for the loop's own work, and again after, for the desktop's. A frame's sums reach
 * totals_ only at the next GetCursorPos, so the frame in which EndProcess comes is not in the
 * report. Calls before the first GetCursorPos pass through untimed.
 */
#include "app/loop_meter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace tw {
namespace {

// Steady, so a change of the system's clock cannot turn a phase negative; only differences between
// readings mean anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The calling thread's processor seconds; negative where the system does not
// give them finely enough to split a frame (Windows counts in whole ticks).
double ThreadCpu() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#else
  return -1;
#endif
}

// Indexed by Phase in Report, so the order must follow the enum.
constexpr const char* kPhaseNames[LoopMeter::kPhases] = {"pointer", "compose", "present",
                                                         "pump",    "sleep",   "the rest"};

}  // namespace

// One trial reading settles it: where ThreadCpu gives -1, no frame is sampled and Report leaves
// the processor figures out.
LoopMeter::LoopMeter(std::unique_ptr<Backend> inner)
    : inner_(std::move(inner)), cpu_known_(ThreadCpu() >= 0) {}

void LoopMeter::Mark(Phase p) {
  const double t = Now();
  wall_[p] += t - last_;
  last_ = t;
  if (sampling_) {
    const double c = ThreadCpu();
    cpu_[p] += c - last_cpu_;
    last_cpu_ = c;
  }
}

bool LoopMeter::GetCursorPos(Point* p) {
  // A frame begins here: the one before it ends.
  const double t = Now();
  // The count is read before the ending frame joins it: with no long frames, calls 1 and 2 both
  // see 0 and sample, then call 10 sees 8. A left-out frame does not advance it.
  const bool sample_next = cpu_known_ && totals_.frames % kCpuEvery == 0;
  // One reading serves as the end of a sampled frame and the start of the next, hence the test of
  // both.
  const double c = sampling_ || sample_next ? ThreadCpu() : 0;
  if (running_) {
    wall_[kRest] += t - last_;
    if (sampling_) cpu_[kRest] += c - last_cpu_;
    if (t - frame_start_ > kLongFrame) {
      ++totals_.left_out;
    } else {
      ++totals_.frames;
      for (int i = 0; i < kPhases; ++i) totals_.wall[i] += wall_[i];
      if (sampling_) {
        ++totals_.sampled;
        for (int i = 0; i < kPhases; ++i) totals_.cpu[i] += cpu_[i];
      }
    }
  }
  for (int i = 0; i < kPhases; ++i) wall_[i] = cpu_[i] = 0;
  running_ = true;
  sampling_ = sample_next;
  // The same instant ends one frame and starts the next, so no time falls between them.
  frame_start_ = last_ = t;
  last_cpu_ = c;
  const bool got = inner_->GetCursorPos(p);
  Mark(kPointer);
  return got;
}

void LoopMeter::Present(const Surface& frame) {
  if (running_) Mark(kCompose);
  inner_->Present(frame);
  if (running_) Mark(kPresent);
}

bool LoopMeter::StartPresent(const Surface& frame) {
  if (running_) Mark(kCompose);
  const bool banded = inner_->StartPresent(frame);
  if (running_) Mark(kPresent);
  return banded;
}

// The bands come every few rows: the thread's processor time, a system call
// for each reading, is left to the marks around the whole pass, so that on
// the frames it is read the composition holds the bands' time too.
void LoopMeter::PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) {
  if (!running_) return inner_->PresentRows(frame, row_begin, row_end);
  totals_.banded = true;
  const double t0 = Now();
  wall_[kCompose] += t0 - last_;
  inner_->PresentRows(frame, row_begin, row_end);
  // last_ moves on with each band but last_cpu_ stays, so the next Mark, kCompose in
  // FinishPresent, takes the bands' processor time.
  last_ = Now();
  wall_[kPresent] += last_ - t0;
}

void LoopMeter::FinishPresent(const Surface& frame) {
  if (running_) Mark(kCompose);
  inner_->FinishPresent(frame);
  if (running_) Mark(kPresent);
}

double LoopMeter::SecondsSinceMidnight() {
  if (running_) Mark(kRest);
  const double s = inner_->SecondsSinceMidnight();
  if (running_) Mark(kRest);
  return s;
}

void LoopMeter::PumpMessages() {
  if (running_) Mark(kRest);
  inner_->PumpMessages();
  if (running_) Mark(kPump);
}

void LoopMeter::SleepEx(uint32_t milliseconds, bool alertable) {
  if (running_) Mark(kRest);
  inner_->SleepEx(milliseconds, alertable);
  if (running_) Mark(kSleep);
}

void LoopMeter::Report() const {
  const Totals& m = totals_;
  // Keeps n from being 0; sampled can still be 0 here, so the divisions by ns have their own
  // tests.
  if (m.frames == 0) return;
  const double n = static_cast<double>(m.frames);
  const double ns = static_cast<double>(m.sampled);
  double wall = 0, cpu = 0;
  char line[512];
  int at = std::snprintf(line, sizeof line, "tarnwick: the loop, %lld frames",
                         static_cast<long long>(m.frames));
  if (m.left_out > 0)
    at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at),
                        " (%lld longer than %.0f ms left out)", static_cast<long long>(m.left_out),
                        kLongFrame * 1e3);
  at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at),
                      ", us a frame%s:", m.sampled > 0 ? " (the thread's processor time)" : "");
  for (int i = 0; i < kPhases; ++i) {
    wall += m.wall[i];
    cpu += m.cpu[i];
    // Wall time is averaged over the counted frames, processor time over the sampled ones: 0.8 s
    // over 400 frames prints as 2000.0.
    at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " %s %.1f",
                        kPhaseNames[i], m.wall[i] / n * 1e6);
    if (m.sampled > 0)
      at +=
          std::snprintf(line + at, sizeof line - static_cast<size_t>(at),
                        m.banded && i == kCompose ? " (%.1f with the present's bands)" : " (%.1f)",
                        m.cpu[i] / ns * 1e6);
  }
  at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "; in all %.1f",
                      wall / n * 1e6);
  if (m.sampled > 0)
    std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " (%.1f)", cpu / ns * 1e6);
  std::fprintf(stderr, "%s\n", line);
}

// The report has to come first, since the inner call ends the process.
void LoopMeter::EndProcess(int status) {
  Report();
  std::fflush(stderr);
  inner_->EndProcess(status);
  std::abort();  // not reached: the desktop's EndProcess does not return
}

}  // namespace tw
