#include "native/capture/jpeg_encoder.hpp"

#include <turbojpeg.h>

namespace brisel::capture {

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder() {
  if (buffer_) tjFree(buffer_);
  if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool JpegEncoder::reserve(int width, int height, std::string& error) {
  if (!handle_) {
    error = "The JPEG encoder could not be started.";
    return false;
  }
  const unsigned long worst = tjBufSize(width, height, TJSAMP_420);
  if (worst == static_cast<unsigned long>(-1)) {
    error = "The picture is too large to encode.";
    return false;
  }
  if (worst > capacity_) {
    if (buffer_) tjFree(buffer_);
    buffer_ = tjAlloc(static_cast<int>(worst));
    capacity_ = buffer_ ? worst : 0;
    if (!buffer_) {
      error = "Out of memory for the JPEG picture.";
      return false;
    }
  }
  return true;
}

std::string_view JpegEncoder::encode(const Picture& picture, int quality, std::string& error) {
  if (!reserve(picture.width, picture.height, error)) return {};
  unsigned long size = capacity_;
  // TJFLAG_NOREALLOC: the buffer is big enough for any picture of this size, keep it.
  const int failed = tjCompress2(static_cast<tjhandle>(handle_), picture.pixels, picture.width,
                                 static_cast<int>(picture.stride), picture.height, TJPF_BGRX, &buffer_, &size,
                                 TJSAMP_420, quality, TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
  if (failed) {
    error = std::string("JPEG encoding failed: ") + tjGetErrorStr2(static_cast<tjhandle>(handle_));
    return {};
  }
  return {reinterpret_cast<const char*>(buffer_), size};
}

std::string_view JpegEncoder::encode(const Yuv420Picture& picture, int quality, std::string& error) {
  if (!reserve(picture.width, picture.height, error)) return {};
  unsigned long size = capacity_;
  const unsigned char* planes[3] = {picture.planes[0], picture.planes[1], picture.planes[2]};
  const int failed = tjCompressFromYUVPlanes(static_cast<tjhandle>(handle_), planes, picture.width, picture.strides,
                                             picture.height, TJSAMP_420, &buffer_, &size, quality,
                                             TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
  if (failed) {
    error = std::string("JPEG encoding failed: ") + tjGetErrorStr2(static_cast<tjhandle>(handle_));
    return {};
  }
  return {reinterpret_cast<const char*>(buffer_), size};
}

}  // namespace brisel::capture
