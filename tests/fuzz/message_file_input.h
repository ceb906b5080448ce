// What the two message-file targets share: the message file an input
// stands for, and a run on the fake platform that holds it.
//
// Input: one byte for the length of the short reads (each target makes
// its own length of it), then the bytes of the message file. A first byte
// of 0xFF also puts a comment line of kMaxLineLength - 4 bytes before
// them, so that a few bytes of input reach the line limit and the inputs
// can stay at libFuzzer's default length of 4096 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/message_file_reader.h"
#include "console/run_control.h"
#include "fuzz_check.h"
#include "platform/fake_files.h"
#include "platform/fake_terminal.h"

using Bytes = std::vector<std::uint8_t>;

inline const std::string kSource = "FUZZ.TXT";
inline const std::string kImage = "FUZZ.EPR";

/// The message file of an input (which must not be empty).
inline Bytes messageFileOf(const std::uint8_t* data, std::size_t size) {
  static const Bytes kLongLine = [] {
    Bytes line(kMaxLineLength - 4, '-');
    line[0] = '\'';
    return line;
  }();
  Bytes file;
  if (data[0] == 0xFF) {
    file.reserve(kLongLine.size() + size);
    file = kLongLine;
  }
  file.insert(file.end(), data + 1, data + size);
  return file;
}

inline std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// The fake platform for an input: a file system that holds the message
/// file alone, and a fresh terminal whose output is no terminal, so that
/// no frames are drawn (what the targets look at is the screen model), and
/// whose input has ended, so that an error screen's key wait ends at once.
inline void startInput(const Bytes& file) {
  fake::resetFiles();
  fake::files().addFile(kSource, file);
  fake::resetTerminal();
  fake::terminal().inputEnds = true;
  fake::terminal().facts.outputIsTerminal = false;
}

/// A run on the input's fake platform, with reads of at most readChunk
/// bytes. The terminal is not made afresh for each run: a run leaves
/// nothing in it that the next one would see but the time on the clock.
/// The image file a run before may have left goes.
inline void startRun(Run& run, std::size_t readChunk) {
  fake::files().nodes.erase(kImage);
  fake::files().readChunk = readChunk;
  setUpConsole(run);
  installFailureHandler(run);
  setUpTimeout(run, 20);
}

/// Empties the file system, so that an input leaves behind little more
/// than it found and libFuzzer's leak check (which runs an input again when
/// it allocated more than it freed) stays quiet.
inline void endInput() { fake::resetFiles(); }

/// Runs the code, which returns the exit status of a run that did its job
/// or ends the run: it must end in nothing but RunEnded.
template <class Code>
int exitStatusOf(Code&& code) {
  try {
    return code();
  } catch (const RunEnded& ended) {
    return ended.exitStatus;
  } catch (const std::exception& other) {
    check(false, std::string("the run threw ") + other.what());
  } catch (...) {
    check(false, "the run threw something other than RunEnded");
  }
  return -1;
}

/// What a script reading standard error may rely on: each notice one line
/// of printable ASCII. (A walk over bytes, kept out of the coverage
/// instrumentation, where it would cost more than it tells.)
__attribute__((no_sanitize("coverage"))) inline void checkNotices(
    const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) {
    bool plain = !notice.empty();
    for (char byte : notice) plain = plain && byte >= 0x20 && byte < 0x7F;
    check(plain, "a notice for standard error is not a line of ASCII");
  }
}
