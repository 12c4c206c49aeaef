# Shared by scripts/test, scripts/ctest and scripts/run. Source it; do not run it.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root="$repo/build"
# One test CA for both builds: the i686 programs must trust the service that runs.
test_ca_dir="$build_root/ca"
export WINEPREFIX="$build_root/x86_64/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools cmake ninja-build
          make perl dpkg-dev ca-certificates googletest nlohmann-json3-dev rapidjson-dev
          libstb-dev wine64 python3 openssl xvfb xauth openbox 7zip webp unzip file clang-format
          fonts-wine fonts-wqy-microhei fonts-dejavu-core python3-fonttools chromium-headless-shell
          librsvg2-bin osslsigncode)

say() { printf '[tarnvex] %s\n' "$*" >&2; }

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# deps_prefix [arch...]: builds the libraries of those architectures (default both) once and
# prints the folder that holds them.
deps_prefix() { "$repo/scripts/bootstrap-deps" "$@"; }

# The layers (scripts/check-layers) and the one format (.clang-format) over every C++ file
# git knows; prints what is wrong and fails.
check_source_rules() {
  "$repo/scripts/check-layers"
  local unformatted
  unformatted=$(cd "$repo" && git ls-files -co --exclude-standard '*.cpp' '*.h' '*.c' \
                  | xargs -r clang-format --dry-run -Werror 2>&1 | grep -o '^[^:]*:[0-9]*' | sort -u || true)
  if [ -n "$unformatted" ]; then
    printf '%s\n' "$unformatted" >&2
    say "these lines do not follow .clang-format: run clang-format -i on their files"
    return 1
  fi
}

# Tests run only from the x86_64 build; the i686 build makes the deliverables alone.
# The x86_64 twin keeps line tables only: enough for a backtrace that names the function
# and line, for less compile time, link time and disk than full debug information. Its
# test programs compile their sources in batches (cmake/Testing.cmake): fewer, larger
# compiles for a build from scratch.
configure_arch() {
  local arch=$1 prefix=$2 tests=OFF flags=()
  if [ "$arch" = x86_64 ]; then
    tests=ON
    flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
           -DTARNVEX_UNITY_TESTS=ON)
  fi
  cmake -S "$repo" -B "$build_root/$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-$arch.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix/$arch" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
    -DTARNVEX_BUILD_TESTS=$tests -DTARNVEX_TEST_CA_DIR="$test_ca_dir" >/dev/null
}

build_arch() {
  cmake --build "$build_root/$1" -j"$(nproc)"
}

# Processes this run started; stopped by PID on exit, and the Wine servers it started, by
# their prefix.
started_pids=()
started_prefixes=()
stop_started() {
  local pid prefix
  for pid in "${started_pids[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
  for prefix in "${started_prefixes[@]:-}"; do
    [ -n "$prefix" ] && WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  done
}

ensure_wineprefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the Wine prefix"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
  fi
  register_prefix_fonts
  quiet_crash_debugger
  trust_test_signing_root
}

# Wine makes the user's Desktop, Documents and the like symbolic links to $HOME. The program
# watches and scans the desktop folder tree at start-up, so every test start would walk the
# whole home folder (the dependency cache included: minutes under load). The test user gets
# folders of its own instead. Wine links them again only when it updates the prefix, which
# the warm-up process has done by the time this runs.
detach_home_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] && [ "$(basename "$link")" != Temp ] || continue
    rm -f "$link" && mkdir -p "$link"
  done
}

# Wine's server keeps records of the folders it watches by inode number, and some outlive
# their folders (the inner folders of a recursive watch that has ended). A folder that ext4
# later gives such a freed number is never watched: a test watching it loses its changes.
# tmpfs never hands a number out twice, so the temporary folder, where the tests make the
# folders they watch, is a link to one.
temp_on_tmpfs() {
  [ -d /dev/shm ] && [ -w /dev/shm ] || return 0
  local target temp
  target="/dev/shm/tarnvex-temp-$(printf '%s' "$WINEPREFIX" | sha1sum | cut -c1-12)"
  mkdir -p "$target"
  for temp in "$WINEPREFIX"/drive_c/users/*/Temp; do
    [ -e "$temp" ] && [ "$(readlink "$temp")" != "$target" ] || continue
    rm -rf "$temp" && ln -s "$target" "$temp"
  done
}

# Wine here brings no fonts of its own into a prefix: without registered faces, text in a
# missing family draws nothing. The tests rely on these faces (tests/toolkit/render/prefix_fonts.h):
# Tahoma (regular and bold) from Wine's fonts, and WenQuanYi Micro Hei for Chinese text, which
# also stands in for the families the skin names. GDI reads the stand-ins from FontSubstitutes;
# Wine's DirectWrite ignores that key and reads Wine's own Replacements, and its fallback for
# Chinese characters in any other family (Tahoma, the program's embedded font) asks for the
# "Noto Sans CJK" families: without them Chinese text draws as boxes.
register_prefix_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -u /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
     /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
  import_prefix_registry tarnvex-fonts 2 "registering fonts in the Wine prefix" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]
"Tahoma (TrueType)"="tahoma.ttf"
"Tahoma Bold (TrueType)"="tahomabd.ttf"
"WenQuanYi Micro Hei & WenQuanYi Micro Hei Mono (TrueType)"="wqy-microhei.ttc"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
"Noto Sans CJK SC"="WenQuanYi Micro Hei"
"Noto Sans CJK TC"="WenQuanYi Micro Hei"
"Noto Sans CJK JP"="WenQuanYi Micro Hei"
"Noto Sans CJK KR"="WenQuanYi Micro Hei"
REG
}

# A crashed program makes winedbg show its crash dialog when there is a display, and nobody
# closes it: the test's output stayed open until CTest's timeout. Without the dialog winedbg
# writes the backtrace into the test's output and ends the process at once.
quiet_crash_debugger() {
  import_prefix_registry tarnvex-debugger 1 "turning off the crash dialog in the Wine prefix" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
}

# The stand-in installer is signed under a test root (standins/installer/make-signing-certs)
# that this prefix alone trusts, as a user's machine trusts the root of the real publisher.
# Imported once the build has made it; a new root replaces the old one's trust.
trust_test_signing_root() {
  local root="$test_ca_dir/codesign/root.der" thumbprint
  [ -f "$root" ] || return 0
  thumbprint=$(openssl x509 -inform der -in "$root" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n' \
      "$thumbprint"
    # The store's serialised form: one property, the certificate itself (id 32, flags 1,
    # length, bytes), in little-endian words.
    printf '"Blob"=hex:'
    { le32 32; le32 1; le32 "$(stat -c %s "$root")"; cat "$root"; } | od -An -v -tx1 | tr -s ' \n' ',,' |
      sed 's/^,//; s/,$//'
    printf '\n'
  } | import_prefix_registry tarnvex-signing-root "$thumbprint" "trusting the test code-signing root in the Wine prefix"
}

le32() {
  local value=$1
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value & 255)) $((value >> 8 & 255)) \
    $((value >> 16 & 255)) $((value >> 24 & 255)))"
}

# import_prefix_registry <name> <version> <message>: imports the registry text on standard
# input unless <prefix>/<name> says this version is in already.
import_prefix_registry() {
  local marker="$WINEPREFIX/$1" reg="$WINEPREFIX/$1.reg"
  # What is already in is still read, so that a writer into the pipe never sees it closed.
  if [ "$(cat "$marker" 2>/dev/null)" = "$2" ]; then cat >/dev/null; return 0; fi
  say "$3"
  cat > "$reg"
  "$wine" regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
  # The server this started has no display; the tests must get a new one that has.
  "$wineserver" -w
  echo "$2" > "$marker"
}

# A persistent wineserver and one warm-up process make each later process start in a
# fraction of a second; their output must not hold the caller's pipes open.
start_wineserver() {
  # A server already running for this prefix (another run's) is used as it is and left alone.
  if "$wineserver" -p >/dev/null 2>&1 </dev/null; then started_prefixes+=("$WINEPREFIX"); fi
  "$wine" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# A caller that sets show_on_caller_display (scripts/run) keeps a display it already has, so
# the program shows where the user looks; tests always get a display of their own.
caller_display_usable() {
  [ -n "${show_on_caller_display:-}" ] && [ -n "${DISPLAY:-}" ] || return 1
  case "$DISPLAY" in
    :*) local number="${DISPLAY#:}"; [ -S "/tmp/.X11-unix/X${number%%.*}" ] ;;
    *) return 0 ;;
  esac
}

start_display() {
  if caller_display_usable; then return; fi
  start_new_display
}

start_new_display() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x800x24 +extension GLX +render -noreset -nolisten tcp \
    3>"$fdfile" >/dev/null 2>&1 </dev/null &
  started_pids+=($!)
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
  openbox >/dev/null 2>&1 </dev/null &
  started_pids+=($!)
}

# Tests that need the display's one pointer or its foreground window to themselves (they
# move the pointer, or check what the screen shows under a window of theirs) run in lanes of
# their own, one program at a time in each: a lane is a Wine prefix of its own on a display of
# its own (CTest's ALONE programs, cmake/Testing.cmake). A second display alone would not do:
# one Wine server holds the pointer and the foreground for every program of its prefix.
# CTest hands each such program a free lane through the resource file made here.
alone_lanes=(1 2)
alone_resources="$build_root/x86_64/alone-lanes.json"

# Everything the tests need besides the build: Wine, a display, the stand-in service.
# with_alone_lanes=1: the lanes as well.
start_test_environment() {
  trap stop_started EXIT
  local lane made=()
  if [ -n "${with_alone_lanes:-}" ]; then
    # The prefixes are made side by side: a new one takes 10-15 s.
    for lane in "${alone_lanes[@]}"; do
      (WINEPREFIX="$build_root/x86_64/wineprefix-alone-$lane"; ensure_wineprefix) &
      made+=($!)
    done
  fi
  ensure_wineprefix
  for lane in "${made[@]:-}"; do [ -z "$lane" ] || wait "$lane"; done
  start_display
  start_wineserver
  detach_home_folders
  temp_on_tmpfs
  if [ -n "${with_alone_lanes:-}" ]; then
    local display=$DISPLAY slots=()
    for lane in "${alone_lanes[@]}"; do
      export WINEPREFIX="$build_root/x86_64/wineprefix-alone-$lane"
      start_new_display
      start_wineserver
      detach_home_folders
      temp_on_tmpfs
      export "TARNVEX_ALONE_PREFIX_$lane=$WINEPREFIX" "TARNVEX_ALONE_DISPLAY_$lane=$DISPLAY"
      slots+=("{\"id\": \"$lane\", \"slots\": 1}")
    done
    export WINEPREFIX="$build_root/x86_64/wineprefix" DISPLAY=$display
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"alone_lane": [%s]}]}\n' \
      "$(IFS=,; echo "${slots[*]}")" > "$alone_resources"
  fi
  if [ -x "$repo/standins/service/ctl" ]; then
    # ctl has said why on its error output; every test would fail without the service.
    local exports
    if ! exports=$("$repo/standins/service/ctl" start "$build_root/x86_64/service" "$test_ca_dir"); then
      say "the stand-in service did not start"
      exit 1
    fi
    eval "$exports"
    started_pids+=("${TARNVEX_SERVICE_PID:-}")
  fi
}
