/*
 * Checks how ReadCommandLine turns process arguments into a Command, an action paired with a text
 * to show. The tests go through Read, which adds the program name and a fixed line about the
 * manual, so they list just what a user would type.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace tw {
namespace {

Command Read(std::vector<const char*> args) {
  // The program name has to sit in slot 0, as in a real argv. The vector is taken by value, so the
  // insert leaves the caller's list unchanged.
  args.insert(args.begin(), "tarnwick");
  return ReadCommandLine(static_cast<int>(args.size()), args.data(), "The manual: here");
}

TEST(CommandLineTest, NoArgumentRunsTheDemo) {
  const Command c = Read({});
  EXPECT_EQ(c.action, CommandAction::kRun);
  EXPECT_EQ(c.text, "");
}

TEST(CommandLineTest, HelpIsTheUsageEndingWithTheManual) {
  const Command c = Read({"--help"});
  ASSERT_EQ(c.action, CommandAction::kHelp);
  EXPECT_EQ(c.text.rfind("usage: tarnwick [--help | --version]\n", 0), 0u) << c.text;
  EXPECT_NE(c.text.find("left mouse button"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("any other mouse button"), std::string::npos) << c.text;
  const std::string tail = "\nThe manual: here\n";
  // A text shorter than the tail would make the unsigned subtraction below wrap around.
  ASSERT_GE(c.text.size(), tail.size());
  EXPECT_EQ(c.text.substr(c.text.size() - tail.size()), tail);
}

TEST(CommandLineTest, VersionIsOneLine) {
  const Command c = Read({"--version"});
  EXPECT_EQ(c.action, CommandAction::kVersion);
  // regex_match has to cover the whole text, so a second line would fail.
  EXPECT_TRUE(std::regex_match(c.text, std::regex("tarnwick [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << c.text;
}

// Everything else is an error line naming the first argument out of place.
TEST(CommandLineTest, AnyOtherArgumentIsOneErrorLine) {
  struct Case {
    std::vector<const char*> args;
    const char* named;
  };
  const Case cases[] = {
      {{"-h"}, "-h"},
      {{"help"}, "help"},
      {{"--HELP"}, "--HELP"},
      {{"--help="}, "--help="},
      {{"--version", "1"}, "1"},
      {{"--help", "--version"}, "--version"},
      {{"--help", "--help"}, "--help"},
      {{"x", "--help"}, "x"},
      {{""}, ""},
      {{"a\nb\x1b[2J"}, "a?b?[2J"},
      // The display guard's flag is the Windows program's own; anywhere else
      // it is an argument like any other.
      {{"--guard-display", "1", "2", "3", "4", "5"}, "--guard-display"},
  };
  for (const Case& k : cases) {
    const Command c = Read(k.args);
    EXPECT_EQ(c.action, CommandAction::kError) << k.named;
    // Control bytes appear as '?' in the expected text, which keeps the message on one line.
    EXPECT_EQ(c.text, std::string("tarnwick: unexpected argument \"") + k.named +
                          "\"; usage: tarnwick [--help | --version]");
  }
}

}  // namespace
}  // namespace tw
