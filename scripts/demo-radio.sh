# The simulated radio of the demo and of the README's picture (sourced): three carriers at
# 906.4, 915.0 and 921.6 MHz over the noise, each reply held as long as the line the program
# opens would take to carry it (115200 bit/s unless the profile's Speed says otherwise), so a
# pass takes as long as on the real radio.
# shellcheck disable=SC2034
demo_radio_options=(--seed 7 --jitter 3
  --signal 906.4:-72 --signal 915.0:-58 --signal 921.6:-80
  --line-rate auto)
