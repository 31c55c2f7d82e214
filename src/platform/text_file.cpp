// Text files by their byte-order mark, the same on every backend.
#include "platform/text.h"

namespace qb::platform {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::string SwapBytePairs(std::string_view bytes) {
  std::string out(bytes);
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

}  // namespace

TextEncoding DetectTextEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return TextEncoding::kUtf8Bom;
  if (bytes.starts_with(kUtf16LeMark)) return TextEncoding::kUtf16Le;
  if (bytes.starts_with(kUtf16BeMark)) return TextEncoding::kUtf16Be;
  return TextEncoding::kAnsi;
}

std::string DecodeTextFile(std::string_view bytes, TextEncoding* encoding) {
  const TextEncoding found = DetectTextEncoding(bytes);
  if (encoding) *encoding = found;
  switch (found) {
    case TextEncoding::kUtf8Bom: {
      const std::string_view body = bytes.substr(kUtf8Mark.size());
      if (IsValidUtf8(body)) return std::string(body);
      return Utf16ToUtf8(Utf8ToUtf16(body));  // bad sequences become U+FFFD
    }
    case TextEncoding::kUtf16Le: return Utf16LeBytesToUtf8(bytes.substr(kUtf16LeMark.size()));
    case TextEncoding::kUtf16Be: return Utf16LeBytesToUtf8(SwapBytePairs(bytes.substr(kUtf16BeMark.size())));
    case TextEncoding::kAnsi: break;
  }
  return AnsiToUtf8(bytes);
}

std::string EncodeTextFile(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8Bom: return std::string(kUtf8Mark) + std::string(text);
    case TextEncoding::kUtf16Le: return std::string(kUtf16LeMark) + Utf8ToUtf16LeBytes(text);
    case TextEncoding::kUtf16Be: return std::string(kUtf16BeMark) + SwapBytePairs(Utf8ToUtf16LeBytes(text));
    case TextEncoding::kAnsi: break;
  }
  return Utf8ToAnsi(text);
}

}  // namespace qb::platform
