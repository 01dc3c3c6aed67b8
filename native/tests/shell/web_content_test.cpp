// Requests to the app's own origin: path mapping (never outside the web root) and content types.
#include "native/shell/gtk/mime_types.hpp"
#include "native/shell/gtk/web_path.hpp"

#include <gtest/gtest.h>

namespace brisel::shell {
namespace {

TEST(WebFilePath, MapsRequestsOntoTheWebRoot) {
  EXPECT_EQ(webFilePath("/"), "index.html");
  EXPECT_EQ(webFilePath(""), "index.html");
  EXPECT_EQ(webFilePath("/index.html"), "index.html");
  EXPECT_EQ(webFilePath("/assets/index-3f2a.js"), "assets/index-3f2a.js");
  EXPECT_EQ(webFilePath("/sounds/mgs-alert.wav"), "sounds/mgs-alert.wav");
  EXPECT_EQ(webFilePath("/a file.svg"), "a file.svg");
}

TEST(WebFilePath, RefusesEverythingThatCouldLeaveTheRoot) {
  const std::string_view bads[] = {"/../etc/passwd", "/assets/../../x", "/./index.html", "/assets//x.js", "/assets/",
                               "/..", "/a\\..\\b", std::string_view("/a\0b", 4)};
  for (std::string_view bad : bads)
    EXPECT_EQ(webFilePath(bad), std::nullopt) << bad;
}

TEST(MimeTypes, ByExtensionIgnoringCase) {
  EXPECT_EQ(mimeTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(mimeTypeFor("assets/app.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mimeTypeFor("assets/app.css"), "text/css; charset=utf-8");
  EXPECT_EQ(mimeTypeFor("brisel-symbol.svg"), "image/svg+xml");
  EXPECT_EQ(mimeTypeFor("sounds/ffvii-phs.wav"), "audio/wav");
  EXPECT_EQ(mimeTypeFor("fonts/x.woff2"), "font/woff2");
  EXPECT_EQ(mimeTypeFor("data.json"), "application/json");
  EXPECT_EQ(mimeTypeFor("LICENSE"), "application/octet-stream");
  EXPECT_EQ(mimeTypeFor("dir.v2/file"), "application/octet-stream");
  EXPECT_EQ(mimeTypeFor("trailing."), "application/octet-stream");
}

}  // namespace
}  // namespace brisel::shell
