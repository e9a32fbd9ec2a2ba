// iconv conversions: a descriptor closed with its owner, and a whole-text conversion that lets
// the caller decide what an undecodable sequence becomes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace shado::base {

class Iconv {
 public:
  // Opens the conversion `from` -> `to` (iconv names such as "CP932", "UTF-8"); see valid().
  Iconv(const char* to, const char* from);
  ~Iconv();
  Iconv(Iconv&& other) noexcept;
  Iconv& operator=(Iconv&& other) noexcept;
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // False when iconv does not know one of the encodings.
  bool valid() const { return cd_ != invalid(); }
  // Back to the initial shift state.
  void reset();
  // One iconv() call: converts what it can, advancing the four arguments. Returns iconv's
  // result: the number of characters converted only approximately, or (size_t)-1 with errno
  // set (E2BIG: the output is full; otherwise an invalid or incomplete sequence at `in`).
  std::size_t convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft);

  // What to do with an undecodable sequence at `in`: append a replacement to `out` and step
  // over one or more of the `inLeft` bytes (at least one).
  using OnInvalid = std::function<void(std::string& out, const char*& in, std::size_t& inLeft)>;
  // Converts the whole text from the initial state, flushing the end state.
  std::string convertAll(std::string_view bytes, const OnInvalid& onInvalid);

 private:
  static void* invalid() { return reinterpret_cast<void*>(-1); }
  void* cd_;
};

}  // namespace shado::base
