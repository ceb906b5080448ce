#include "compiler/compile.h"

#include <array>
#include <string>

#include "compiler/tokenizer.h"
#include "console/run_control.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/message_file_reader.h"

namespace {

constexpr std::string_view kBadStatement = "Istruzione non valida.";
constexpr std::string_view kSlaveSyntax = "Usare sintassi:   SLAVE 1 \xF6 31";
constexpr std::string_view kBadSlave = "Numero SLAVE non valido.";
constexpr std::string_view kMessageSyntax =
    "Usare sintassi:   0 \xF6 894 >TESTO";

/// What the compile stage keeps while it reads the message file.
struct CompileState {
  EpromImage image;
  std::string source{};        ///< the message file as found, for notices
  std::int64_t lineCount = 0;  ///< 64 bits, so that it never wraps
  int highestMessage = -1;
  /// Per message, the line that first defined it (0: none yet).
  std::array<std::int64_t, kMessageCount> definedOn{};
};

void slaveStatement(Run& run, CompileState& state, const LineTokens& words) {
  if (!words.word3.empty()) showLineError(run, state.lineCount, kSlaveSyntax);
  if (!checkNumber(words.word2, 1, 31)) {
    showLineError(run, state.lineCount, kBadSlave);
  }
  setSlave(state.image, numberValue(words.word2));
}

void messageStatement(Run& run, CompileState& state, const LineTokens& words,
                      const Text& line) {
  int n = numberValue(words.word1);
  if (words.word2.empty() || words.word2[0] != '>') {
    showLineError(run, state.lineCount, kMessageSyntax);
  }
  // The text is taken from the unchanged line: blanks and apostrophes after
  // the '>' belong to it.
  std::string_view text = std::string_view(line).substr(line.find('>') + 1);
  if (text.size() > kMaxMessageLength) {
    noteOnLine(run, state.source, state.lineCount, "cut",
               {"message ", std::to_string(n), " text cut to 32 characters"});
    text = text.substr(0, kMaxMessageLength);
  }
  if (state.definedOn[n] != 0) {
    noteOnLine(run, state.source, state.lineCount, "defined again",
               {"message ", std::to_string(n), " defined again (first on line ",
                std::to_string(state.definedOn[n]), ")"});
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
  } else {
    showLineError(run, state.lineCount, kBadStatement);
  }
}

}  // namespace

void compile(Run& run, const std::string& fileName) {
  CompileState state{createImage()};
  MessageFileReader reader;
  openMessageFile(run, reader, fileName);
  state.source = reader.path;
  clearScreen(run);
  moveCursor(run, 24, 1);
  writeText(run, "LINEA = ");
  while (!atEnd(run, reader)) {
    compileLine(run, state, readLine(run, reader));
  }
  closeMessageFile(reader);
  finishPageCount(state.image, state.highestMessage);
  // The message file is closed by now: at most one of the files is open.
  writeImageFile(run, state.image, fileName, reader.path);
  writeText(run, "...OK");
}
