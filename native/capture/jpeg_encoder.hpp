#pragma once
// JPEG encoding of BGRX pictures, or of YCbCr 4:2:0 planes taken as they are, with libjpeg-turbo's
// TurboJPEG API: one compressor handle and one output buffer (sized for the worst case of the
// largest picture so far) kept for the life of the encoder, so encoding a stream of same-sized
// pictures allocates nothing.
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
  // The same from planes already converted and downsampled (the encoder only transforms and
  // compresses them): baseline JPEG, 4:2:0.
  std::string_view encode(const Yuv420Picture& picture, int quality, std::string& error);

 private:
  bool reserve(int width, int height, std::string& error);  // the output buffer for this size

  void* handle_ = nullptr;  // tjhandle
  unsigned char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace brisel::capture
