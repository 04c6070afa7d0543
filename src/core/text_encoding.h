// Text encodings at the edges of the program. Inside, every name and text is the receiver's
// single-byte character set, ISO-8859-1 (one byte per character, as the windows show it); text
// files from other programs are usually UTF-8. This unit converts between the two and finds
// the closest plain form of a character the receiver cannot store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvarin {

// How a text file is read (Auto: decided by its content) or written.
enum class TextEncoding { Auto, Latin1, Utf8 };

// "auto", "latin1" (also "iso-8859-1") and "utf-8" (also "utf8"), any case; false otherwise.
bool ParseTextEncoding(std::string_view name, TextEncoding& out);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// True when every byte above 0x7F belongs to a well-formed UTF-8 sequence (no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The automatic decision for a text file: UTF-8 when it starts with the byte-order mark, or
// when it holds bytes above 0x7F and all of them form valid UTF-8. A text of plain ASCII reads
// the same either way and counts as ISO-8859-1.
bool LooksLikeUtf8(std::string_view text);

// A character of a UTF-8 text that has no single-byte form.
struct UnmappedCharacter {
  size_t offset = 0;  // where its replacement stands in the converted bytes
  char32_t codePoint = 0;
  char replacement = '?';  // its closest plain form
};

struct ReceiverText {
  std::string bytes;
  std::vector<UnmappedCharacter> unmapped;
};

// UTF-8 (a leading byte-order mark is dropped) to single-byte characters. Characters are
// composed first, so "e" followed by a combining acute accent becomes one "é". A character
// above U+00FF becomes its closest plain form, always exactly one byte, so fixed columns
// counted in characters stay in place; each such character is listed. Bytes that are not
// valid UTF-8 are kept as they are.
ReceiverText Utf8ToReceiver(std::string_view utf8);
// Single-byte characters to UTF-8; every byte value comes back from Utf8ToReceiver unchanged.
std::string ReceiverToUtf8(std::string_view bytes);

// The closest plain form of a character: its decomposition without accents and other marks
// when that is one single-byte character ("Č" -> 'C'), otherwise '?'. A character that has a
// single-byte form is returned as it is.
char PlainForm(char32_t codePoint);
// "U+010C LATIN CAPITAL LETTER C WITH CARON"; the name is left out when none is known.
std::string CharacterName(char32_t codePoint);
// The UTF-8 bytes of one character.
std::string Utf8Of(char32_t codePoint);

// A name typed as UTF-8 (an editor, a dialog) for a field of maxBytes single-byte characters.
struct ReceiverName {
  std::string bytes;                        // converted, plain forms in place, not cut
  std::vector<UnmappedCharacter> unmapped;  // characters that needed a plain form
  bool fits = false;                        // bytes.size() <= maxBytes
};
ReceiverName ToReceiverName(std::string_view utf8, size_t maxBytes = 16);

// A name (up to its first 0x00) whose bytes are UTF-8 that was stored byte for byte, such as
// "TÃ©lÃ©": the name it probably meant ("Télé"), as single-byte characters with plain forms;
// empty when the name does not look like that.
std::string MeantNameOfStoredUtf8(std::string_view name);

}  // namespace tolvarin
