// The Windows build's own check of its toolchain and test run: C++20 as the
// tool uses it (clock deadlines, threads, files), compiled by mingw-w64 and
// run by ctest under Wine. The platform tests of the Windows files take its
// place once they exist.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A native build run by mistake would pass every other test here.
TEST(Target, IsSixtyFourBitWindows) {
#ifndef _WIN32
  FAIL() << "not built for Windows";
#endif
  EXPECT_EQ(sizeof(long), 4u);
  EXPECT_EQ(sizeof(void*), 8u);
}

// std::this_thread::sleep_until is no such wait on this target: it ends up
// to 1 ms before its deadline (docs/windows.md).
TEST(Deadline, ConditionWaitNeverEndsBeforeItsDeadline) {
  std::mutex mutex;
  std::condition_variable changed;
  std::unique_lock lock(mutex);
  for (auto wait : {1ms, 2ms, 5ms, 30ms}) {
    const auto deadline = Clock::now() + wait;
    EXPECT_FALSE(changed.wait_until(lock, deadline, [] { return false; }));
    EXPECT_GE(Clock::now(), deadline) << "wait of " << wait.count() << " ms";
  }
}

TEST(Deadline, NoticeFromAnotherThreadEndsTheWaitEarly) {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::jthread worker([&] {
    std::lock_guard guard(mutex);
    done = true;
    changed.notify_one();
  });
  std::unique_lock lock(mutex);
  EXPECT_TRUE(
      changed.wait_until(lock, Clock::now() + 10s, [&] { return done; }));
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Files, FileWrittenAndRenamedKeepsEveryByte) {
  const fs::path folder =
      fs::temp_directory_path() /
      ("zolmar-toolchain-" +
       std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directory(folder);
  // Line ends, the DOS end-of-file byte and high bytes, which a text-mode
  // stream on Windows would change.
  const std::string bytes("A\r\nB\n\x1a\xff\x00Z", 9);
  const fs::path written = folder / "IMAGE.EP$";
  {
    std::ofstream out(written, std::ios::binary);
    out << bytes;
  }
  fs::rename(written, folder / "IMAGE.EPR");

  EXPECT_FALSE(fs::exists(written));
  EXPECT_EQ(contentsOf(folder / "IMAGE.EPR"), bytes);
  fs::remove_all(folder);
}

}  // namespace
