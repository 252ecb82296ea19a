#!/bin/sh
# systemd-analyze verify on the recorder's service as installed, for one radio's instance, alone
# and with the drop-in of its web view: not a word on standard error. Skipped (77) without
# systemd-analyze, except under the full gate.
# Run as: sh ServiceUnitVerify.sh PREFIX WORK_DIRECTORY
set -eu
prefix=$1
work=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  if [ "${SPECTRUMSCOPE_FULL_GATE:-0}" = 1 ]; then
    echo "systemd-analyze is missing (the systemd package)" >&2
    exit 1
  fi
  echo "systemd-analyze is not installed: skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
unit=spectrumscope-record@.service
instance="spectrumscope-record@$(systemd-escape --path /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0).service"
cp "$prefix/lib/systemd/system/$unit" "$work/"
ln -s "$unit" "$work/$instance"

verify() {
  if ! systemd-analyze verify --man=no "$work/$instance" 2> "$work/said" || [ -s "$work/said" ]; then
    echo "systemd-analyze verify $1:" >&2
    cat "$work/said" >&2
    exit 1
  fi
}
verify "the service"
mkdir "$work/$unit.d"
cp "$prefix/share/doc/spectrumscope-record/web-view.conf" "$work/$unit.d/"
verify "the service with the web view's drop-in"
