#!/bin/sh
# The recorder package's maintainer scripts, run with stand-ins for the
# system's tools that note what they were asked: the service's user is made
# once, put into dialout once, and nothing is done twice on a second run.
# Usage: MaintainerScripts.sh SCRIPTS_DIR WORK_DIR
set -eu
scripts=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
calls=$work/calls

cat > "$work/bin/adduser" <<STUB
#!/bin/sh
echo "adduser \$*" >> "$calls"
case "\$*" in *--system*) touch "$work/user" ;; *dialout*) touch "$work/dialout" ;; esac
STUB
cat > "$work/bin/getent" <<STUB
#!/bin/sh
[ -e "$work/user" ] && echo "spectrumscope:x:998:998::/var/lib/spectrumscope:/usr/sbin/nologin"
STUB
cat > "$work/bin/id" <<STUB
#!/bin/sh
if [ -e "$work/dialout" ]; then echo "spectrumscope dialout"; else echo "spectrumscope"; fi
STUB
cat > "$work/bin/systemctl" <<STUB
#!/bin/sh
echo "systemctl \$*" >> "$calls"
STUB
chmod +x "$work/bin/"*

run() {
    : > "$calls"
    PATH="$work/bin:$PATH" sh "$scripts/$1" "$2" ${3:-}
}
fail() {
    echo "$1"
    cat "$calls"
    exit 1
}

run postinst configure
grep -q -- "--system --group" "$calls" || fail "a fresh install made no system user"
grep -q "spectrumscope dialout" "$calls" || fail "the user was not put into dialout"

run postinst configure 1.0.0
grep -q adduser "$calls" && fail "an upgrade made the user again"

rm "$work/dialout"
run postinst configure 1.0.0
[ "$(grep -c adduser "$calls")" = 1 ] && grep -q "spectrumscope dialout" "$calls" ||
    fail "a user taken out of dialout was not put back, or the user was made again"

run postinst abort-upgrade 1.0.0
[ -s "$calls" ] && fail "abort-upgrade changed something"
run prerm remove
run postrm remove
run postrm purge
exit 0
