#include "core/text_encoding.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/uvernum.h>

#include <cstdio>
#include <type_traits>

#include "core/text_format.h"

namespace tolvarin {
namespace {

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The well-formed UTF-8 sequence at i: its length, or 0 when the bytes there do not form one.
// When truncated is given, it is set for a sequence that is well-formed so far but cut off by
// the end of the text.
size_t SequenceAt(std::string_view s, size_t i, char32_t& cp, bool* truncated = nullptr) {
  if (truncated) *truncated = false;
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t n;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) {
      if (truncated) *truncated = true;
      return 0;
    }
    const auto b = static_cast<uint8_t>(s[i + k]);
    if (!IsContinuation(b)) return 0;
    cp = (cp << 6) | (b & 0x3F);
    // Overlong forms, surrogates and values past U+10FFFF are caught as early as the second
    // byte allows, so a truncated sequence is reported only when it could still be valid.
    if (k == 1) {
      if ((n == 3 && b0 == 0xE0 && b < 0xA0) || (n == 3 && b0 == 0xED && b >= 0xA0) ||
          (n == 4 && b0 == 0xF0 && b < 0x90) || (n == 4 && b0 == 0xF4 && b >= 0x90))
        return 0;
    }
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The Unicode library is opened when a text first needs it: most runs never meet a character
// beyond ISO-8859-1, and loading it would cost every run's start. Its functions carry the
// library's version in their names, as its headers say.
#define TOLVARIN_TEXT(x) #x
#define TOLVARIN_ENTRY(f) TOLVARIN_TEXT(f)
#define TOLVARIN_LIBRARY(major) "libicuuc.so." TOLVARIN_TEXT(major)

struct Unicode {
  decltype(&unorm2_getNFCInstance) nfc = nullptr;
  decltype(&unorm2_getNFKDInstance) nfkd = nullptr;
  decltype(&unorm2_normalize) normalize = nullptr;
  decltype(&unorm2_getDecomposition) decomposition = nullptr;
  decltype(&u_charType) charType = nullptr;
  decltype(&u_charName) charName = nullptr;

  // Empty when the library or one of its functions cannot be had.
  static const Unicode* Get() {
    static const Unicode loaded = Load();
    return loaded.charName ? &loaded : nullptr;
  }

 private:
  static Unicode Load() {
    Unicode u;
    void* library = ::dlopen(TOLVARIN_LIBRARY(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    if (!library) return u;
    bool all = true;
    auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
      all = all && fn;
    };
    take(u.nfc, TOLVARIN_ENTRY(unorm2_getNFCInstance));
    take(u.nfkd, TOLVARIN_ENTRY(unorm2_getNFKDInstance));
    take(u.normalize, TOLVARIN_ENTRY(unorm2_normalize));
    take(u.decomposition, TOLVARIN_ENTRY(unorm2_getDecomposition));
    take(u.charType, TOLVARIN_ENTRY(u_charType));
    take(u.charName, TOLVARIN_ENTRY(u_charName));
    if (!all) u = Unicode();
    return u;
  }
};

const UNormalizer2* Normalizer(bool compose) {
  const Unicode* icu = Unicode::Get();
  if (!icu) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* n = compose ? icu->nfc(&status) : icu->nfkd(&status);
  return U_SUCCESS(status) ? n : nullptr;
}

// Composes a run of code points ("e" + combining acute -> "é"); unchanged when the Unicode
// data cannot be had.
std::u32string Composed(const std::u32string& run) {
  const UNormalizer2* nfc = Normalizer(true);
  if (!nfc) return run;
  std::u16string in;
  in.reserve(run.size());
  for (char32_t c : run) {
    if (c <= 0xFFFF) {
      in.push_back(static_cast<char16_t>(c));
    } else {
      in.push_back(static_cast<char16_t>(U16_LEAD(c)));
      in.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(in.size() + 16, u'\0');
  const auto normalize = Unicode::Get()->normalize;
  int32_t len = normalize(nfc, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                 static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<size_t>(len), u'\0');
    len =
        normalize(nfc, in.data(), static_cast<int32_t>(in.size()), out.data(), len, &status);
  }
  if (U_FAILURE(status)) return run;
  std::u32string result;
  result.reserve(static_cast<size_t>(len));
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U16_NEXT(out.data(), i, len, c);
    result.push_back(static_cast<char32_t>(c));
  }
  return result;
}

void AppendMapped(ReceiverText& out, char32_t c) {
  if (c <= 0xFF) {
    out.bytes.push_back(static_cast<char>(c));
    return;
  }
  const char plain = PlainForm(c);
  out.unmapped.push_back({out.bytes.size(), c, plain});
  out.bytes.push_back(plain);
}

}  // namespace

bool ParseTextEncoding(std::string_view name, TextEncoding& out) {
  const std::string n = ToLower(std::string(name));
  if (n == "auto") {
    out = TextEncoding::Auto;
  } else if (n == "latin1" || n == "iso-8859-1") {
    out = TextEncoding::Latin1;
  } else if (n == "utf-8" || n == "utf8") {
    out = TextEncoding::Utf8;
  } else {
    return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = SequenceAt(bytes, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool LooksLikeUtf8(std::string_view text) {
  if (text.starts_with(kUtf8Bom)) return true;
  bool high = false;
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 0x80) {
      high = true;
      break;
    }
  return high && IsValidUtf8(text);
}

ReceiverText Utf8ToReceiver(std::string_view utf8) {
  if (utf8.starts_with(kUtf8Bom)) utf8.remove_prefix(kUtf8Bom.size());
  ReceiverText out;
  out.bytes.reserve(utf8.size());
  std::u32string run;  // well-formed characters not yet composed and mapped
  auto flush = [&] {
    if (run.empty()) return;
    bool plain = true;
    for (char32_t c : run) plain &= c < 0x300;  // nothing below combines
    for (char32_t c : plain ? run : Composed(run)) AppendMapped(out, c);
    run.clear();
  };
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const size_t n = SequenceAt(utf8, i, cp);
    if (n == 0) {
      flush();
      out.bytes.push_back(utf8[i]);
      ++i;
      continue;
    }
    run.push_back(cp);
    i += n;
  }
  flush();
  return out;
}

std::string ReceiverToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) out += Utf8Of(static_cast<uint8_t>(c));
  return out;
}

char PlainForm(char32_t codePoint) {
  if (codePoint <= 0xFF) return static_cast<char>(codePoint);
  const UNormalizer2* nfkd = Normalizer(false);
  if (!nfkd) return '?';
  UChar buffer[32];
  UErrorCode status = U_ZERO_ERROR;
  const Unicode* icu = Unicode::Get();
  const int32_t len = icu->decomposition(nfkd, static_cast<UChar32>(codePoint), buffer,
                                              static_cast<int32_t>(std::size(buffer)), &status);
  if (U_FAILURE(status) || len <= 0) return '?';
  char32_t base = 0;
  int bases = 0;
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U16_NEXT(buffer, i, len, c);
    if (icu->charType(c) == U_NON_SPACING_MARK) continue;
    base = static_cast<char32_t>(c);
    ++bases;
  }
  // A ligature or "..." would need several bytes and push the fixed columns apart.
  const bool printable = base >= 0x20 && base != 0x7F && (base < 0x80 || base >= 0xA0);
  return bases == 1 && base <= 0xFF && printable ? static_cast<char>(base) : '?';
}

std::string CharacterName(char32_t codePoint) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
  std::string out = code;
  const Unicode* icu = Unicode::Get();
  if (!icu) return out;
  char name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = icu->charName(static_cast<UChar32>(codePoint), U_UNICODE_CHAR_NAME, name,
                                 static_cast<int32_t>(sizeof name), &status);
  if (U_SUCCESS(status) && len > 0 && len < static_cast<int32_t>(sizeof name))
    out += " " + std::string(name, static_cast<size_t>(len));
  return out;
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

ReceiverName ToReceiverName(std::string_view utf8, size_t maxBytes) {
  ReceiverText t = Utf8ToReceiver(utf8);
  ReceiverName n;
  n.fits = t.bytes.size() <= maxBytes;
  n.bytes = std::move(t.bytes);
  n.unmapped = std::move(t.unmapped);
  return n;
}

std::string MeantNameOfStoredUtf8(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  // A name cut to its 16 bytes may end inside a character; the part before it still tells.
  bool multiByte = false;
  size_t end = name.size();
  for (size_t i = 0; i < name.size();) {
    char32_t cp;
    bool truncated;
    const size_t n = SequenceAt(name, i, cp, &truncated);
    if (n == 0) {
      if (!truncated) return {};
      end = i;
      break;
    }
    multiByte |= n > 1;
    i += n;
  }
  if (!multiByte) return {};
  return Utf8ToReceiver(name.substr(0, end)).bytes;
}

}  // namespace tolvarin
