#!/usr/bin/env bash
# Checks of the installed Shado, run by CTest (Install.*) on a built tree:
#   tree      cmake --install into a temporary prefix, which is then moved: the installed shado-cli draws
#             the hourly diagram of an installed sample from another folder, with the data of that prefix
#             and nothing else; both programs show the project's version
#   manpages  man -l renders both pages, and shado-cli's page holds every subcommand and option the
#             program knows
#   desktop   the menu entry passes desktop-file-validate and is the DXF type's application
#   package   cpack makes the Debian package; its fields and file list read back with dpkg-deb
# Exit 77: skipped (a tool is missing), with the reason on stdout.
# Environment (set by CTest): SHADO_BINARY_DIR, SHADO_SOURCE_DIR, SHADO_MAN_DIR, SHADO_VERSION_TEXT.
set -euo pipefail
WHAT=$1
B=$SHADO_BINARY_DIR
S=$SHADO_SOURCE_DIR
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$T/config" HOME="$T/home"
mkdir -p "$T/work" "$T/home"

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
need_file() { [ -f "$1" ] || fail "missing: ${1#"$T"/}"; }

case $WHAT in
tree)
  cmake --install "$B" --prefix "$T/first" >/dev/null
  mv "$T/first" "$T/moved"
  P=$T/moved
  for f in bin/shado-cli bin/shado-make-samples share/shado/gcadiso.lin share/shado/examples/apartment.dxf \
    share/shado/examples/apartment-r12-sjis.dxf share/shado/examples/two-buildings.dxf \
    share/doc/shado/README.md share/bash-completion/completions/shado-cli; do
    need_file "$P/$f"
  done
  if [ -f "$B/bin/shado" ]; then
    for f in bin/shado share/applications/shado.desktop share/icons/hicolor/scalable/apps/shado.svg; do
      need_file "$P/$f"
    done
    [ -f "$SHADO_MAN_DIR/shado.1" ] && need_file "$P/share/man/man1/shado.1" && need_file "$P/share/man/man1/shado-cli.1"
    v=$("$P/bin/shado" --version 2>/dev/null)
    [ "$v" = "shado $SHADO_VERSION_TEXT" ] || fail "shado --version: '$v', expected 'shado $SHADO_VERSION_TEXT'"
  fi
  v=$("$P/bin/shado-cli" --version)
  [ "$v" = "shado-cli $SHADO_VERSION_TEXT" ] || fail "shado-cli --version: '$v', expected 'shado-cli $SHADO_VERSION_TEXT'"

  cd "$T/work"
  "$P/bin/shado-cli" hourly "$P/share/shado/examples/apartment.dxf" -o hourly.dxf --select layer:建物 \
    >log 2>&1 || { cat log >&2; fail "installed shado-cli hourly failed"; }
  # Read back by ezdxf: the outlines on the diagram's layer, the dashed linetype from the installed file.
  /usr/bin/python3 - hourly.dxf <<'PY' || fail "the installed program's diagram is not what it should be"
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
outlines = [e for e in doc.modelspace() if e.dxf.layer == "SHADO_JIKOKU"]
assert len(outlines) >= 9, f"{len(outlines)} entities on SHADO_JIKOKU"
assert "HIDDEN2" in doc.linetypes, "no HIDDEN2 linetype"
PY
  # Without the prefix's data the program has nowhere else to look: no path into the build or source tree.
  mv "$P/share/shado" "$P/share/shado-away"
  if "$P/bin/shado-cli" hourly "$P/share/shado-away/examples/apartment.dxf" -o again.dxf --select layer:建物 \
    >log 2>&1; then
    fail "shado-cli found a linetype file outside its prefix"
  fi
  grep -q gcadiso.lin log || { cat log >&2; fail "the missing linetype file is not named"; }
  # The installed generator writes the samples into the current folder.
  mkdir samples && (cd samples && "$P/bin/shado-make-samples" >/dev/null)
  need_file "$T/work/samples/apartment.dxf"
  ;;

manpages)
  [ -f "$SHADO_MAN_DIR/shado-cli.1" ] || skip "no manual pages were made (help2man, Debian package help2man, missing at configure time)"
  command -v man >/dev/null || skip "man (Debian package man-db) is missing"
  for page in shado shado-cli; do
    MANWIDTH=200 man --warnings -l "$SHADO_MAN_DIR/$page.1" >"$T/$page.txt" 2>"$T/$page.err" ||
      fail "man -l $page.1 failed"
    [ -s "$T/$page.err" ] && { cat "$T/$page.err" >&2; fail "man warns about $page.1"; }
    grep -q "^NAME" "$T/$page.txt" && grep -q "^       $page - " "$T/$page.txt" || fail "$page.1 has no NAME section"
    grep -qF "$SHADO_VERSION_TEXT" "$T/$page.txt" || fail "$page.1 does not name version $SHADO_VERSION_TEXT"
  done
  # Every subcommand and each of its options, as the program lists them now, is on the page.
  subs=$("$B/bin/shado-cli" --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}')
  [ -n "$subs" ] || fail "shado-cli --help lists no subcommands"
  for sub in $subs; do
    grep -qx "   $sub" "$T/shado-cli.txt" || fail "shado-cli.1 has no section for '$sub'"
    for opt in $("$B/bin/shado-cli" "$sub" --help | sed -nE 's/^ +(-[^ ]+).*/\1/p' | tr ',' ' '); do
      grep -qE "[ ,]$opt([^-A-Za-z0-9]|$)" "$T/shado-cli.txt" || fail "shado-cli.1 misses option $opt of '$sub'"
    done
  done
  grep -q -- "--screenshot" "$T/shado.txt" || fail "shado.1 misses --screenshot"
  ;;

desktop)
  command -v desktop-file-validate >/dev/null || skip "desktop-file-validate (Debian package desktop-file-utils) is missing"
  D=$S/dist/shado.desktop
  desktop-file-validate "$D" || fail "desktop-file-validate rejects shado.desktop"
  grep -qx 'Exec=shado %f' "$D" || fail "the entry does not open a file with shado"
  grep -qx 'Name\[ja\]=.*' "$D" || fail "the entry has no Japanese name"
  python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); assert d.documentElement.tagName == "svg"' \
    "$S/dist/shado.svg" || fail "shado.svg is not an SVG document"
  # Installed into a data folder of its own, the entry is the application of *.dxf drawings.
  mkdir -p "$T/data/applications"
  cp "$D" "$T/data/applications/"
  update-desktop-database "$T/data/applications"
  grep -qx 'image/vnd.dxf=shado.desktop;' "$T/data/applications/mimeinfo.cache" ||
    fail "the entry is not listed for image/vnd.dxf"
  M=/usr/share/mime/packages/freedesktop.org.xml
  if [ -f "$M" ]; then
    python3 - "$M" <<'PY' || fail "shared-mime-info does not map *.dxf to image/vnd.dxf"
import sys, xml.etree.ElementTree as E
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
t = next(m for m in E.parse(sys.argv[1]).getroot() if m.get("type") == "image/vnd.dxf")
assert any(g.get("pattern") == "*.dxf" for g in t.iter(ns + "glob"))
PY
  fi
  ;;

package)
  command -v dpkg-deb >/dev/null || skip "dpkg-deb (Debian package dpkg) is missing"
  command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps (Debian package dpkg-dev) is missing"
  cpack --config "$B/CPackConfig.cmake" -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log" >&2; fail "cpack failed"; }
  version=${SHADO_VERSION_TEXT%% *}
  deb=$T/out/shado_${version}_amd64.deb
  need_file "$deb"
  [ "$(dpkg-deb -f "$deb" Package)" = shado ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins fonts-noto-cjk libc6 libstdc++6; do
    sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -qxF "$dep" || fail "Depends lacks $dep: $depends"
  done
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$T/files"
  for f in /usr/bin/shado /usr/bin/shado-cli /usr/bin/shado-make-samples /usr/share/shado/gcadiso.lin \
    /usr/share/shado/examples/apartment.dxf /usr/share/doc/shado/README.md /usr/share/applications/shado.desktop \
    /usr/share/icons/hicolor/scalable/apps/shado.svg /usr/share/bash-completion/completions/shado-cli \
    /usr/share/man/man1/shado.1 /usr/share/man/man1/shado-cli.1; do
    grep -qx "$f" "$T/files" || fail "the package lacks $f"
  done
  outside=$(grep -v '^/usr/\?' "$T/files" | grep -vx '/' || true)
  [ -z "$outside" ] || fail "the package installs outside /usr: $outside"
  ;;

*) fail "unknown check '$WHAT'" ;;
esac
echo "ok: $WHAT"
