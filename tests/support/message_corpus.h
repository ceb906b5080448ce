// Italian message lists as technicians write them, each to be saved in
// every code page its characters fit: code page 437 as the DOS tool's
// files held it, Windows-1252 as Notepad on an older Italian Windows saves
// it ("ANSI"), and UTF-8. The lists are written here in UTF-8; savedAs
// gives the bytes of a list in a code page, and the texts a list must give
// are its UTF-8 lines read as UTF-8 lines are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_pages.h"
#include "compiler/utf8_to_cp437.h"

enum class SavedAs { kCp437, kWindows1252, kUtf8 };

struct CorpusList {
  std::string name;
  std::vector<std::string> lines;  ///< UTF-8, without line ends
};

/// The example file's machine, its messages written with their accents, a
/// kiln with the signs code page 437 lacks (€ ’ È À), and a packing line
/// of short texts.
inline const std::vector<CorpusList>& corpusLists() {
  static const std::vector<CorpusList> kLists = {
      {"PRESSA",
       {"' Pressa a iniezione PI-250, linea 2: messaggi del terminale",
        "' Il testo è tutto ciò che segue il \">\" (32 caratteri al più)",
        "SLAVE 3        ' indirizzo del terminale", "0 >Macchina pronta",
        "1 >Ciclo automatico in corso", "5 >Macchina in pausa: è ferma",
        "9 >Temperatura raggiunta: 230°C", "12 >Fine lotto, cambio stampo già",
        "20 >Emergenza premuta", "25 >Pressione olio ±5 bar",
        "26 >Temperatura olio 80°C: più alta", "40 >Allarme zona 1 oltre 250°",
        "47 >Termocoppia interrotta: perché?", "52 >Estrattore non è in riposo",
        "64 >«Nastro scarico» fermo", "80 >Manca materiale, così non va",
        "110 >Manutenzione: lunedì e martedì",
        "120 >Chiamare l'assistenza tecnica", "121 >Qualità: però verificare"}},
      {"FORNO",
       {"' Forno di essiccazione F3 - reparto verniciatura", "SLAVE 12",
        "0 >FORNO PRONTO", "1 >PERCHÈ FERMO? VERIFICARE", "2 >CITTÀ: ZONA 2",
        "3 >È STATO RAGGIUNTO IL SET", "4 >Temperatura 180°C ±2°",
        "5 >Costo ciclo 1,50 €", "6 >L’operatore è assente",
        "7 >«Porta aperta»", "8 >Velocità ridotta", "9 >Umidità alta, però ok",
        "10 >Ventola: più veloce", "' fine dell’elenco"}},
      {"CONFEZ",
       {"SLAVE 5", "' linea di confezionamento, testi brevi", "10 >Velocità",
        "11 >Qualità", "12 >Perché", "13 >Già fatto", "14 >Lunedì", "15 >Però",
        "16 >Così", "17 >Giù", "18 >80°C", "19 >Più caldo"}},
  };
  return kLists;
}

/// The characters of a UTF-8 text.
inline std::vector<char32_t> charactersOf(std::string_view utf8) {
  std::vector<char32_t> codes;
  while (!utf8.empty()) {
    Utf8Character character = firstUtf8Character(utf8);
    codes.push_back(character.code);
    utf8.remove_prefix(character.length);
  }
  return codes;
}

/// A UTF-8 text saved in a code page: nothing when a character has no
/// byte there.
inline std::optional<std::string> savedAs(std::string_view utf8, SavedAs as) {
  if (as == SavedAs::kUtf8) return std::string(utf8);
  std::string bytes;
  for (char32_t code : charactersOf(utf8)) {
    if (code < 0x80) {
      bytes += static_cast<char>(code);
      continue;
    }
    std::optional<std::uint8_t> byte;
    if (as == SavedAs::kCp437) {
      byte = cp437UpperByteOf(code);
    } else {
      for (int b = 0x80; b < 0x100 && !byte; ++b) {
        if (windows1252ToUnicode(static_cast<std::uint8_t>(b)) == code) {
          byte = static_cast<std::uint8_t>(b);
        }
      }
    }
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

/// A list saved with CR LF line ends; nothing when it does not fit the
/// code page.
inline std::optional<std::string> fileOf(const CorpusList& list, SavedAs as) {
  std::string file;
  for (const std::string& line : list.lines) {
    std::optional<std::string> saved = savedAs(line, as);
    if (!saved) return std::nullopt;
    file += *saved + "\r\n";
  }
  return file;
}

/// The lines a list must give, however it was saved.
inline std::vector<std::string> textsOf(const CorpusList& list) {
  std::vector<std::string> texts;
  for (const std::string& line : list.lines) {
    texts.push_back(utf8ToCp437(line).text);
  }
  return texts;
}
