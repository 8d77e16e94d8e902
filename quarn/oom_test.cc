/*
 * Checks which message prefix is current as steps open and close, and how a failed allocation
 * ends. The installed handler is called directly, so no memory has to run out, and the fatal cases
 * run in child processes.
 */
#include "quarn/oom.h"

#include <new>

#include <gtest/gtest.h>

namespace quarn {
namespace {

std::string Message() {
  char buf[600];
  OutOfMemoryMessage(buf, sizeof buf);
  return buf;
}

TEST(OutOfMemoryTest, StepsNestAndComeBack) {
  InstallOutOfMemoryHandler("Failed to scan bundle: ");
  EXPECT_EQ(Message(), "Failed to scan bundle: out of memory");
  {
    OutOfMemoryStep outer("Failed to read CSV a.csv: ");
    EXPECT_EQ(Message(), "Failed to read CSV a.csv: out of memory");
    {
      OutOfMemoryStep inner(std::string(2000, 'x'));
      EXPECT_EQ(Message().size(), 511u + 13u);  // a long prefix is cut, the cause stays
    }
    EXPECT_EQ(Message(), "Failed to read CSV a.csv: out of memory");
  }
  EXPECT_EQ(Message(), "Failed to scan bundle: out of memory");
  // Room for seven characters and the terminator, so the cut falls inside the prefix.
  char small[8];
  OutOfMemoryMessage(small, sizeof small);
  EXPECT_STREQ(small, "Failed ");
}

TEST(OutOfMemoryDeathTest, FailedAllocationEndsWithTheStepsFatalLineOrThrows) {
  InstallOutOfMemoryHandler("Failed to print schema: ");
  std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  {
    // Must go out of scope before the exit checks below, or the handler would throw there instead
    // of ending the program.
    OutOfMemoryThrows throws;
    EXPECT_THROW(handler(), std::bad_alloc);
  }
  EXPECT_EXIT(handler(), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} Failed to print schema: out of memory\n$");
  OutOfMemoryStep step("Failed to write index.md: ");
  EXPECT_EXIT(FailForOutOfMemory(), ::testing::ExitedWithCode(1),
              "Failed to write index.md: out of memory\n$");
}

}  // namespace
}  // namespace quarn
