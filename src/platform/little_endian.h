#pragma once
// Unsigned integers as little-endian bytes, the order of REG_DWORD and
// REG_QWORD data and of Windows' binary file formats, whatever the processor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qb::platform {

// The value's sizeof(T) bytes, lowest first, added to out.
template <typename T>
void AppendLittleEndian(std::string& out, T value) {
  static_assert(std::is_unsigned_v<T>);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

template <typename T>
std::string LittleEndianBytes(T value) {
  std::string out;
  AppendLittleEndian(out, value);
  return out;
}

// The value's bytes written over out[at .. at + sizeof(T)), which must exist.
template <typename T>
void StoreLittleEndian(std::string& out, std::size_t at, T value) {
  static_assert(std::is_unsigned_v<T>);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The value whose sizeof(T) bytes start at bytes[at]; the caller checks that
// they are there.
template <typename T>
T ReadLittleEndian(std::string_view bytes, std::size_t at = 0) {
  static_assert(std::is_unsigned_v<T>);
  T value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;)
    value = static_cast<T>((value << 8) | static_cast<unsigned char>(bytes[at + i]));
  return value;
}

}  // namespace qb::platform
