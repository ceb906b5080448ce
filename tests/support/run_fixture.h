// A run on the fake terminal and the fake file system, for the unit tests of
// file operations and the compile stage.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/run_control.h"
#include "platform/fake_files.h"
#include "platform/fake_processes.h"
#include "platform/fake_terminal.h"

/// A fresh run with the failure handler in place. Standard input has ended,
/// so the key wait of an error screen ends at once.
class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::resetFiles();
    fake::resetProcesses();
    startRun();
  }

  /// A new run on a fresh fake terminal; the files stay.
  void startRun() {
    fake::resetTerminal();
    fake::terminal().inputEnds = true;
    run = ::Run{};
    setUpConsole(run);
    installFailureHandler(run);
    setUpTimeout(run, 20);
  }

  void TearDown() override {
    EXPECT_EQ(fake::files().openHandles(), 0) << "a file was left open";
  }

  /// Runs the code in a new run, which the code must end; returns row 22 of
  /// the screen, where every error screen puts its message.
  template <class Code>
  std::string endingMessage(Code&& code) {
    startRun();
    try {
      code();
    } catch (const RunEnded&) {
      return rowText(run.screen, 22);
    }
    ADD_FAILURE() << "the run did not end";
    return "";
  }

  ::Run run;  // testing::Test has a Run of its own
};
