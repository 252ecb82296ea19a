#!/usr/bin/env bash
# Checks that every relative link of the README, CONTRIBUTING.md and the documents under docs/ leads
# to a file that exists and, with a #anchor, to a heading of that file (as the anchors of a rendered
# Markdown page are made: lower case, punctuation dropped, spaces turned into hyphens, a repeated
# heading numbered -1, -2 …). Links to other sites are not followed.
# bash check-links.sh SOURCE_DIR
set -euo pipefail
cd "$1"
mapfile -t pages < <(printf '%s\n' README.md CONTRIBUTING.md; find docs -name '*.md' | LC_ALL=C sort)

awk '
function slug(text) {
  sub(/^#+[ \t]+/, "", text); sub(/[ \t]+#*[ \t]*$/, "", text)
  text = tolower(text)
  gsub(/[^a-z0-9 _-]/, "", text)
  gsub(/ /, "-", text)
  return text
}
# The path of target seen from the directory dir, without "." and "..", or "" when it leaves the tree.
function resolve(dir, target,    n, parts, i, depth, out, stack) {
  n = split(dir target, parts, "/")
  depth = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (depth == 0) return ""; depth--; continue }
    stack[++depth] = parts[i]
  }
  out = ""
  for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") stack[i]
  return out
}
FNR == 1 { fenced = 0; dir = FILENAME; sub(/[^\/]*$/, "", dir); checked[FILENAME] = 1 }
/^[ \t]*(```|~~~)/ { fenced = !fenced; next }
fenced { next }
/^#+[ \t]/ {
  s = slug($0)
  n = count[FILENAME, s]++
  anchor[FILENAME, (n ? s "-" n : s)] = 1
}
{
  line = $0
  gsub(/`[^`]*`/, "", line)   # a code span is no link, though it may hold a link text
  while (match(line, /\]\([^)]*\)/)) {
    target = substr(line, RSTART + 2, RLENGTH - 3)
    line = substr(line, RSTART + RLENGTH)
    links++
    where[links] = FILENAME ":" FNR
    from[links] = FILENAME
    base[links] = dir
    to[links] = target
  }
}
END {
  bad = 0
  for (i = 1; i <= links; i++) {
    target = to[i]
    if (target ~ /^[a-z][a-z0-9+.-]*:/) continue
    hash = index(target, "#")
    path = hash ? substr(target, 1, hash - 1) : target
    name = hash ? substr(target, hash + 1) : ""
    file = path == "" ? from[i] : resolve(base[i], path)
    if (file == "") { print where[i] ": " target " leads out of the source tree"; bad++; continue }
    if (!(file in checked)) {
      if ((getline ignored < file) < 0) { print where[i] ": " target ": no file " file; bad++; continue }
      close(file)
    }
    if (name == "") continue
    if (!(file in checked)) { print where[i] ": " target ": " file " is not a page whose headings are known"; bad++ }
    else if (!((file, name) in anchor)) { print where[i] ": " target ": no heading of " file " has the anchor #" name; bad++ }
  }
  printf "%d links checked, %d broken\n", links, bad
  exit (bad > 0)
}
' "${pages[@]}"
