/*
 * Checks the form of the fatal line and how Fatal works with its hook. Since Fatal ends the
 * process, those tests run it in a child process through EXPECT_EXIT and match the whole of its
 * standard error, so an extra line would fail them.
 */
#include "quarn/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quarn {
namespace {

TEST(FatalLineTest, StampAndMessage) {
  const std::string line = FatalLine("Failed to write index.md: disk full", 0);
  // "YYYY/MM/DD HH:MM:SS " takes 10 + 1 + 8 + 1 = 20 characters. Its digits depend on the local
  // time zone, so only the length is tested.
  ASSERT_EQ(line.size(), 20 + std::string("Failed to write index.md: disk full\n").size());
  EXPECT_EQ(line.substr(20), "Failed to write index.md: disk full\n");
  // A message that already ends in a line feed gets no second one.
  EXPECT_EQ(FatalLine("x\n", 0).substr(20), "x\n");
}

void NoteHook(void* arg) { std::fprintf(stderr, "saved %s\n", static_cast<const char*>(arg)); }

void FailingHook(void*) {
  std::fputs("hook failing\n", stderr);
  // Enters Fatal again on the same thread, which then writes the pending first line; this message
  // never appears.
  Fatal("the hook's own failure");
}

TEST(FatalDeathTest, RunsTheHookBeforeTheLine) {
  EXPECT_EXIT(
      {
        static char what[] = "log.md";
        SetFatalHook(&NoteHook, what);
        Fatal("Failed to write concept doc for a: boom");
      },
      ::testing::ExitedWithCode(1),
      "^saved log.md\n[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "Failed to write concept doc for a: boom\n$");
}

TEST(FatalDeathTest, AFatalInsideTheHookEndsWithTheFirstMessage) {
  EXPECT_EXIT(
      {
        SetFatalHook(&FailingHook, nullptr);
        Fatal("the first message");
      },
      ::testing::ExitedWithCode(1),
      "^hook failing\n[0-9/]{10} [0-9:]{8} the first message\n$");
}

TEST(FatalDeathTest, NoHookOnceRemoved) {
  EXPECT_EXIT(
      {
        static char what[] = "x";
        SetFatalHook(&NoteHook, what);
        SetFatalHook(nullptr, nullptr);
        Fatal("plain");
      },
      ::testing::ExitedWithCode(1), "^[0-9/]{10} [0-9:]{8} plain\n$");
}

}  // namespace
}  // namespace quarn
