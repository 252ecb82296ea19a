#!/usr/bin/env bash
# Builds the program and runs it against the simulated radio on a
# pseudo-terminal. The demo lives in build/demo with its own profile, which
# points port 1 at the simulated radio.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# shellcheck source=scripts/demo-radio.sh
source scripts/demo-radio.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target spectrumscope radio-sim

demo=build/demo
mkdir -p "$demo"
cp -f build/bin/spectrumscope build/bin/radio-sim "$demo/"
cp -f build/bin/libspanbar.so* "$demo/" 2>/dev/null || true
device="$PWD/$demo/radio.tty"

"$demo/radio-sim" --link "$device" "${demo_radio_options[@]}" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$device" ] && break; sleep 0.1; done

profile="$demo/ArdenoRevoRe.ini"
if [ ! -e "$profile" ]; then
  # "Run Forever": the first scan starts by itself ten seconds after the window opens.
  printf '[Program]\nPort=1\n[SerialDevices]\nCom1=%s\n[DefaultSettings]\nForever=1\n' "$device" > "$profile"
  chmod 600 "$profile"
fi
# The analyzer window opens with the main window, so a newcomer sees it. Once it has been open the
# program keeps its section, and a user who closed it finds it closed the next time.
if ! grep -qi '^[[:space:]]*\[[[:space:]]*analyzer[[:space:]]*\]' "$profile"; then
  printf '[Analyzer]\nOpen=1\n' >> "$profile"
fi

"$demo/spectrumscope"
