#include "compiler/compile.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/text.h"
#include "compiler/message_file_reader.h"
#include "compiler/tokenizer.h"
#include "console/run_control.h"
#include "image/image.h"
#include "image/image_file.h"

namespace {

constexpr std::string_view kBadStatement = "Istruzione non valida.";
constexpr std::string_view kSlaveSyntax = "Usare sintassi:   SLAVE 1 \xF6 31";
constexpr std::string_view kBadSlave = "Numero SLAVE non valido.";
constexpr std::string_view kMessageSyntax =
    "Usare sintassi:   0 \xF6 894 >TESTO";

/// What the compile stage keeps while it reads the message file.
struct CompileState {
  EpromImage image;
  std::string messageFilePath{};  ///< the message file as found, for notices
  std::int64_t lineCount = 0;     ///< 64 bits, so that it never wraps
  int highestMessage = -1;
  /// Per message, the line that first defined it (0: none yet).
  std::array<std::int64_t, kMessageCount> definedOn{};
  int slaveGiven = 0;           ///< the slave number a line gave (0: none yet)
  bool looksLikeUtf16 = false;  ///< the file's first line does
};

constexpr std::string_view kSlaveForm =
    "a slave line is \"SLAVE N\", N from 1 to 31";
constexpr std::string_view kMessageForm =
    "a message line is \"N >TEXT\", N from 0 to 894";
constexpr std::string_view kLineForm =
    "a line is \"N >TEXT\", \"SLAVE N\", a comment or blank";

bool allDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

/// A number word as the cause shows it: a very long one cut short.
std::string shownNumber(std::string_view digits) {
  constexpr std::size_t kShown = 12;
  if (digits.size() <= kShown) return std::string(digits);
  return std::string(digits.substr(0, kShown)) + "...";
}

/// The line error screen, with its cause for standard error: the file, the
/// line, what is wrong in English and the form expected. Words of the line
/// other than numbers are not repeated, since they may hold any byte.
[[noreturn]] void lineError(Run& run, const CompileState& state,
                            std::string_view reason, std::string_view wrong,
                            std::string_view form) {
  std::string cause = outsideText(state.messageFilePath) + " line " +
                      std::to_string(state.lineCount) + ": ";
  cause.append(wrong).append(": ").append(form);
  if (state.looksLikeUtf16) {
    // Its lines are its characters with NULs between: nothing else in it
    // would help.
    cause = state.messageFilePath +
            " looks like UTF-16 without a byte-order mark: save it as UTF-8";
  }
  explainFailure(run, std::move(cause));
  showLineError(run, state.lineCount, reason);
}

void noteSlaveAgain(Run& run, const CompileState& state, int slave) {
  std::string now = std::to_string(slave);
  noteOnLine(run, state.messageFilePath, state.lineCount, "SLAVE given again",
             {"SLAVE given again (", std::to_string(state.slaveGiven), ", now ",
              now, "): the terminal gets ", now},
             Notice::kDoubt);
}

void slaveStatement(Run& run, CompileState& state, const LineTokens& words) {
  if (!words.word3.empty()) {
    lineError(run, state, kSlaveSyntax, "more after the slave number",
              kSlaveForm);
  }
  if (!checkNumber(words.word2, 1, kMaxSlave)) {
    std::string wrong =
        words.word2.empty() ? std::string("SLAVE without a number")
        : allDigits(words.word2)
            ? "slave number " + shownNumber(words.word2) + " is outside 1 to " +
                  std::to_string(kMaxSlave)
            : std::string("the slave number is not a number");
    lineError(run, state, kBadSlave, wrong, kSlaveForm);
  }
  int slave = numberValue(words.word2);
  if (state.slaveGiven != 0) noteSlaveAgain(run, state, slave);
  state.slaveGiven = slave;
  setSlave(state.image, slave);
}

void messageStatement(Run& run, CompileState& state, const LineTokens& words,
                      const Text& line) {
  int n = numberValue(words.word1);
  if (words.word2.empty() || words.word2[0] != '>') {
    lineError(run, state, kMessageSyntax,
              "no \">\" before the text of message " + std::to_string(n),
              kMessageForm);
  }
  // The text is taken from the unchanged line: blanks and apostrophes after
  // the '>' belong to it.
  std::string_view text = std::string_view(line).substr(line.find('>') + 1);
  if (text.size() > kMaxMessageLength) {
    noteOnLine(run, state.messageFilePath, state.lineCount, "cut",
               {"message ", std::to_string(n), " text cut to 32 characters"},
               Notice::kDoubt);
    text = text.substr(0, kMaxMessageLength);
  }
  if (state.definedOn[n] != 0) {
    noteOnLine(run, state.messageFilePath, state.lineCount, "defined again",
               {"message ", std::to_string(n), " defined again (first on line ",
                std::to_string(state.definedOn[n]), ")"},
               Notice::kDoubt);
  } else {
    state.definedOn[n] = state.lineCount;
  }
  putMessage(state.image, n, text);
  if (n > state.highestMessage) state.highestMessage = n;
}

void compileLine(Run& run, CompileState& state, const Text& line) {
  LineTokens words = tokenize(line);
  bool isMessageNumber = checkNumber(words.word1, 0, kMessageCount - 1);
  ++state.lineCount;
  moveCursor(run, 24, 8);
  writeText(run, numberText(state.lineCount));
  if (words.word1.empty()) return;
  if (foldUpper(words.word1) == "SLAVE") {
    slaveStatement(run, state, words);
  } else if (isMessageNumber) {
    messageStatement(run, state, words, line);
  } else if (allDigits(words.word1)) {
    lineError(
        run, state, kBadStatement,
        "message number " + shownNumber(words.word1) + " is outside 0 to 894",
        kMessageForm);
  } else {
    lineError(run, state, kBadStatement, "not a statement", kLineForm);
  }
}

}  // namespace

void compile(Run& run, const std::string& baseName) {
  CompileState state{createImage()};
  MessageFileReader reader;
  openMessageFile(run, reader, baseName);
  state.messageFilePath = reader.foundPath;
  clearScreen(run);
  moveCursor(run, 24, 1);
  writeText(run, "LINEA = ");
  while (!atEnd(run, reader)) {
    Text line = readLine(run, reader);
    state.looksLikeUtf16 = reader.firstLineLooksUtf16;
    compileLine(run, state, line);
  }
  closeMessageFile(reader);
  finishPageCount(state.image, state.highestMessage);
  // The message file is closed by now: at most one of the files is open.
  writeImageFile(run, state.image, baseName, reader.foundPath);
  writeText(run, "...OK");
}
