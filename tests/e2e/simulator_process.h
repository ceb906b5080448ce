// zolmar-sim run beside the tool under test, for end-to-end downloads.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

/// zolmar-sim running as a child, its link "COM1" in the scratch folder and
/// its summary read from its standard output. The simulator ends by itself
/// once the tool has closed the port (or its device has vanished); one
/// still running at the end of a test is stopped.
class SimulatorProcess {
 public:
  SimulatorProcess(const std::filesystem::path& folder,
                   const std::vector<std::string>& options);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  /// Waits until the link to the simulator's device is in place.
  bool ready() const;
  /// The environment entry that makes the link the tool's COM1.
  std::string port() const { return "ZOLMAR_COM1=" + link_; }
  /// Everything the simulator printed, once it has ended (or the deadline
  /// passed).
  std::string summary();
  /// Whether it ended by itself with status 0.
  bool ended() const;

 private:
  std::string link_;
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string output_;
};
