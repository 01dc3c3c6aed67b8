#pragma once
// JPEG encoding of BGRX pictures with libjpeg-turbo's TurboJPEG API: one compressor handle and
// one output buffer (sized for the worst case of the largest picture so far) kept for the life of
// the encoder, so encoding a stream of same-sized pictures allocates nothing.
#include <cstddef>
#include <string>
#include <string_view>

#include "native/capture/picture.hpp"

namespace brisel::capture {

class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // The JPEG bytes (4:2:0 chroma), valid until the next call; empty with `error` set on failure.
  std::string_view encode(const Picture& picture, int quality, std::string& error);

 private:
  void* handle_ = nullptr;  // tjhandle
  unsigned char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace brisel::capture
