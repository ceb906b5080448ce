// A fresh fake terminal and a console taken on it, for the console's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/run_control.h"
#include "platform/fake_terminal.h"

/// The step the tests run their own bodies in.
inline constexpr StepId kTestStep{StepRoom::kTests, 1};

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override { fake::resetTerminal(); }

  /// Takes the console with the fake's facts as the test has set them,
  /// and forgets the frame that took the terminal.
  void takeConsole() {
    setUpConsole(run);
    installFailureHandler(run);
    setUpTimeout(run, 20);
    fake::terminal().frames.clear();
  }

  /// A new run on a fresh fake terminal whose facts `change` sets, its
  /// console taken: for each case of a table.
  void takeFreshConsole(const std::function<void(TerminalFacts&)>& change) {
    fake::resetTerminal();
    change(fake::terminal().facts);
    run = ::Run{};
    takeConsole();
  }

  /// Runs `body` to the end of the run; the exit status, or -1 when the
  /// body returned instead.
  int endStatusOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const RunEnded& ended) {
      return ended.exitStatus;
    }
    return -1;
  }

  std::string row(int number) { return rowText(run.screen, number); }
  const std::vector<fake::SentFrame>& frames() {
    return fake::terminal().frames;
  }
  /// How many frames rang the bell.
  long bells() {
    return std::count_if(
        frames().begin(), frames().end(),
        [](const fake::SentFrame& frame) { return frame.bell; });
  }

  ::Run run;  // "::": testing::Test has a Run() of its own
};
