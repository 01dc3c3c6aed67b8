# Brisel — the two commands are `make run` and `make test`; both install what they need first.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= 2
# Seconds of fresh fuzzing per target in `make fuzz` (`make test` runs each for 10).
FUZZ_SECONDS ?= 60

# Every Debian package the project needs to build, run and test (installed by `make deps`).
DEB_PACKAGES := cmake ninja-build g++ make pkg-config \
  nlohmann-json3-dev libcurl4-openssl-dev libgtest-dev libgmock-dev \
  libgtk-3-dev libwebkit2gtk-4.1-dev \
  libboost-dev libsqlite3-dev libsodium-dev libzip-dev libssl-dev \
  libx11-dev libxtst-dev libxext-dev libxfixes-dev libx11-xcb-dev libxcb1-dev libturbojpeg0-dev \
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine64 wine jq bc \
  xvfb xauth xdotool xclip x11-utils openbox webkit2gtk-driver chromium \
  dbus python3 python3-gi python3-dbus procps \
  coturn nginx-light wrk iproute2 util-linux zip unzip libarchive-tools curl openssl \
  clang libclang-rt-14-dev llvm \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice \
  gstreamer1.0-pulseaudio libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev \
  libgstreamer-plugins-bad1.0-dev pulseaudio pulseaudio-utils \
  libnice-dev libminiupnpc-dev miniupnpc miniupnpd-nftables nftables tcpdump

.PHONY: deps build web native run test test-native test-web test-e2e check-windows fuzz clean

# The MinGW libcurl and libzip are built here, from Debian's source packages, so the Windows suite
# (which runs without a network) finds them in its cache.
deps:
	@tools/install-deps $(DEB_PACKAGES)
	@tools/windows/build-deps >/dev/null

# Two bundles: web/ is embedded in the desktop executable (with the build-time invite token);
# web-browser/ is what brisel-server serves to plain browsers (no token).
web: deps
	@tools/build-web $(BUILD)/web desktop
	@tools/build-web $(BUILD)/web-browser browser

# Line tables only for debugging: backtraces keep files, lines and functions, and the build takes
# a fifth less time than with full debug information.
native: deps web
	@cmake -S . -B $(BUILD) -G Ninja -DBRISEL_WEB_DIR=$(abspath $(BUILD))/web \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	@tools/run-app $(BUILD)

test: build
	@tools/run-tests $(BUILD)

# Every fuzz target over its seed corpus, then fresh for FUZZ_SECONDS each; findings and the
# inputs worth keeping land in $(BUILD)/fuzz-results.
fuzz: deps
	@tools/netless env FUZZ_SECONDS=$(FUZZ_SECONDS) tools/test-fuzz $(BUILD) $(BUILD)/fuzz-results

check-windows: deps
	@tools/check-windows

clean:
	rm -rf $(BUILD)
