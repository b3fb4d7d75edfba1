#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/guard_decision.h"

namespace tw {
namespace {

constexpr ScreenSize kDesktop{1024, 768};
constexpr ScreenSize kSet{640, 480};

TEST(GuardDecision, RestoresOnlyAtTheProgramsModeAndSaysWhatItDid) {
  struct Case {
    const char* what;
    std::optional<ScreenSize> now;
    bool restore_works;
    ProgramEnd end;
    bool restores;
    std::string line;
  } const cases[] = {
      {"still at the program's mode", kSet, true, ProgramEnd::Signalled(9), true,
       "tarnwick: ended by signal 9; display restored to 1024x768\n"},
      {"the restore refused", kSet, false, ProgramEnd::Signalled(11), true,
       "tarnwick: ended by signal 11; display could not be restored to 1024x768\n"},
      {"an exit without the restore", kSet, true, ProgramEnd::Exited(3), true,
       "tarnwick: ended with status 3; display restored to 1024x768\n"},
      {"an end the guard cannot tell", kSet, true, ProgramEnd{}, true,
       "tarnwick: ended; display restored to 1024x768\n"},
      {"someone else's mode", ScreenSize{800, 600}, true, ProgramEnd::Signalled(9), false,
       "tarnwick: ended by signal 9; display left at 800x600, which someone else set\n"},
      // Both sides of the size count, either way round.
      {"the program's width only", ScreenSize{640, 768}, true, ProgramEnd::Signalled(9), false,
       "tarnwick: ended by signal 9; display left at 640x768, which someone else set\n"},
      {"the program's height only", ScreenSize{1024, 480}, true, ProgramEnd::Signalled(9), false,
       "tarnwick: ended by signal 9; display left at 1024x480, which someone else set\n"},
      {"back at the desktop's", kDesktop, true, ProgramEnd::Signalled(9), false, ""},
      {"the screen cannot be read", std::nullopt, true, ProgramEnd::Signalled(9), false, ""},
      // The program's own way back: the same rule, and the same words
      // after the part that says how it ended; a restore that worked is
      // what the user asked for, and goes unsaid.
      {"own: still at the program's mode", kSet, true, ProgramEnd::OwnWayBack(), true, ""},
      {"own: the restore refused", kSet, false, ProgramEnd::OwnWayBack(), true,
       "tarnwick: display could not be restored to 1024x768\n"},
      {"own: someone else's mode", ScreenSize{800, 600}, true, ProgramEnd::OwnWayBack(), false,
       "tarnwick: display left at 800x600, which someone else set\n"},
      {"own: back at the desktop's", kDesktop, true, ProgramEnd::OwnWayBack(), false, ""},
      {"own: the screen cannot be read", std::nullopt, false, ProgramEnd::OwnWayBack(), false, ""},
  };
  for (const Case& c : cases) {
    int restores = 0;
    const std::string line = GuardDisplay(c.end, c.now, kDesktop, kSet, [&] {
      ++restores;
      return c.restore_works;
    });
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(restores, c.restores ? 1 : 0) << c.what;
  }
}

TEST(GuardDecision, TheProgramsOwnWayBackSaysWhatTheGuardianSays) {
  // Wherever the own way back speaks, its line is the guardian's with the
  // part about how the program ended taken out.
  struct Case {
    std::optional<ScreenSize> now;
    bool restore_works;
  } const cases[] = {
      {kSet, false},
      {ScreenSize{800, 600}, true},
      {ScreenSize{640, 768}, true},
      {ScreenSize{1024, 480}, false},
      {ScreenSize{1920, 1080}, true},
  };
  for (const Case& c : cases) {
    const auto restore = [&] { return c.restore_works; };
    const std::string guardian =
        GuardDisplay(ProgramEnd::Signalled(9), c.now, kDesktop, kSet, restore);
    const std::string own = GuardDisplay(ProgramEnd::OwnWayBack(), c.now, kDesktop, kSet, restore);
    const std::string how = "tarnwick: ended by signal 9; ";
    ASSERT_EQ(guardian.rfind(how, 0), 0u) << guardian;
    EXPECT_EQ(own, "tarnwick: " + guardian.substr(how.size())) << guardian;
  }
}

TEST(GuardDecision, TheDesktopsModeWinsWhereTheProgramSetTheSame) {
  // A switch that changed nothing leaves nothing to put back or to mention.
  EXPECT_EQ(DecideGuard(kDesktop, kDesktop, kDesktop), GuardStep::kNothing);
  EXPECT_EQ(DecideGuard(kSet, kDesktop, kSet), GuardStep::kRestore);
  EXPECT_EQ(DecideGuard(ScreenSize{800, 600}, kDesktop, kSet), GuardStep::kLeave);
}

TEST(GuardDecision, HowTheProgramEnded) {
  struct Case {
    ProgramEnd end;
    const char* text;
  } const cases[] = {
      {ProgramEnd{}, "ended"},
      {ProgramEnd::Signalled(9), "ended by signal 9"},
      {ProgramEnd::Signalled(15), "ended by signal 15"},
      {ProgramEnd::Exited(0), "ended with status 0"},
      {ProgramEnd::Exited(255), "ended with status 255"},
      // Windows' error codes read as the system writes them; the one below
      // their range stays a number.
      {ProgramEnd::Exited(0xC0000005u), "ended with status 0xC0000005"},
      {ProgramEnd::Exited(0xFFFFFFFFu), "ended with status 0xFFFFFFFF"},
      {ProgramEnd::Exited(0xBFFFFFFFu), "ended with status 3221225471"},
      // The own way back's lines leave this part out.
      {ProgramEnd::OwnWayBack(), "ended"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeEnd(c.end), c.text);
}

}  // namespace
}  // namespace tw
