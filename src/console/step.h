// Step names: the number of each step of the run, which the last-resort
// report shows after "pgm-ctr:".
//
// Every runStep call names its step, and a step's number says which step
// it is for as long as the step is there: it is its room's offset plus the
// step's own number in the room's table of steps (a `*_steps.h` header of
// the room), so that moving code, or adding a step elsewhere, changes no
// number a user may have written down. A new step takes the next number
// of its room's table; a number is given once, and the number of a step
// that goes is not given to another. runStep takes the name with no
// default, so a step with none does not build.
#pragma once

/// The rooms whose code runs steps, by the offset of their steps' numbers.
/// 60000 was the run control's before it became part of the console, and
/// is given to no room again.
enum class StepRoom : int {
  kDriver = 10000,
  kConsole = 20000,
  kCompiler = 30000,
  kImage = 40000,
  kDownload = 50000,
  kFiles = 70000,
  kDump = 80000,
  kTests = 90000,  ///< steps that only the unit tests run
};

/// The name of one step: its number for the last-resort report. Made only
/// at compile time, from a room and a number from 1 to 9999, so that a
/// room's steps never reach the next room's numbers.
struct StepId {
  int number;

  consteval StepId(StepRoom room, int own)
      : number(static_cast<int>(room) + ownNumber(own)) {}

 private:
  static consteval int ownNumber(int own) {
    // Not a constant expression, so a number out of range does not build.
    if (own < 1 || own > 9999) throw "a step's own number is 1 to 9999";
    return own;
  }
};
