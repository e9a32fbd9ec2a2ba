/*
 * Owns an iconv descriptor that is closed by exactly one owner; a move leaves the source holding
 * the invalid value. convertAll drives convert in 4096-byte output chunks, hands undecodable input
 * to the caller's handler, and flushes the end state.
 */
#include "base/Iconv.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace shado::base {

Iconv::Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

Iconv::~Iconv() {
  if (valid()) iconv_close(static_cast<iconv_t>(cd_));
}

Iconv::Iconv(Iconv&& other) noexcept : cd_(std::exchange(other.cd_, invalid())) {}

Iconv& Iconv::operator=(Iconv&& other) noexcept {
  if (this != &other) {
    if (valid()) iconv_close(static_cast<iconv_t>(cd_));
    cd_ = std::exchange(other.cd_, invalid());
  }
  return *this;
}

void Iconv::reset() {
  if (valid()) iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, nullptr, nullptr);
}

std::size_t Iconv::convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
  // POSIX iconv takes its input as char**, so the pointer is cast for the call and copied back
  // afterwards.
  char* src = const_cast<char*>(in);
  const std::size_t r = iconv(static_cast<iconv_t>(cd_), &src, &inLeft, &out, &outLeft);
  in = src;
  return r;
}

std::string Iconv::convertAll(std::string_view bytes, const OnInvalid& onInvalid) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  reset();
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    const std::size_t r = convert(in, inLeft, o, oLeft);
    // E2BIG only means the chunk is full, so the loop runs again with an empty buffer; any other
    // error goes to onInvalid.
    const bool invalidInput = r == static_cast<std::size_t>(-1) && errno != E2BIG;
    // Output produced before an error is appended first, so a replacement follows it in order.
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (invalidInput) {
      onInvalid(out, in, inLeft);
      // The shift state is reset after skipping bad input, so the next call starts clean.
      reset();
    }
  }
  char* o = buffer;
  std::size_t oLeft = sizeof buffer;
  // The call with null input writes any closing shift sequence.
  iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, &o, &oLeft);
  out.append(buffer, static_cast<std::size_t>(o - buffer));
  return out;
}

}  // namespace shado::base
