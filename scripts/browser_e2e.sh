#!/bin/bash
# Runs the real program under Xvfb and drives it with xdotool: F8 previews a page, an edit
# and Ctrl+S make the preview show the new text; then a run in browse mode loads a page from
# a local server into the "WB Source" tab and validates it. What the browser shows is read
# from the WB Source file, which holds the bytes of every page the browser finished loading.
# Usage: scripts/browser_e2e.sh [build folder]   (needs xvfb-run, xdotool, python3)
# E2E_KEEP=folder keeps the program's output, the server's log and screen pictures there.
set -u
if [ -z "${E2E_IN_XVFB:-}" ]; then
    exec env E2E_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
program="$build/bin/tessaline"
[ -x "$program" ] || { echo "no program at $program"; exit 2; }
work=$(mktemp -d)
server=""
pid=""
# A program left running would keep later starts from becoming the editor.
trap 'kill $server $pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/reg" "$work/data" "$work/config" "$work/run" "$work/tmp" \
    "$work/home"
chmod 700 "$work/run"

# The server: serves $work/site and logs every path asked for.
cat > "$work/server.py" <<'PY'
import http.server, sys, functools
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write(self.path + "\n")
        if self.path.startswith("/seen"):
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                         functools.partial(Handler, directory=sys.argv[1]))
with open(sys.argv[3], "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$work/server.py" "$work/site" "$work/requests.log" "$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
touch "$work/requests.log"

cat > "$work/site/page.html" <<HTML
<!DOCTYPE html>
<html lang="en"><head><title>Preview page</title></head><body>
<p>original</p>
</body></html>
HTML
# A page with faults for browse mode.
printf '<html><head><title>Browsed</title></head>\n<body><p>browsed page <b>bold</p>\n<img src="x.png">\n</body></html>\n' \
    > "$work/site/browse.html"

export HOME="$work/home" TMPDIR="$work/tmp" TESSALINE_REGISTRY_DIR="$work/reg" \
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=xcb QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# A first run writes the settings; no start-up tips, no notices.
QT_QPA_PLATFORM=offscreen timeout 60 "$program" -Quit >/dev/null 2>&1
setvalue() { # key value-name value (dword hex or string)
    python3 - "$work/reg/registry.reg" "$@" <<'PY'
import sys
path, key, name, value = sys.argv[1:5]
lines = open(path, encoding="utf-8").read().split("\n")
section = "[HKEY_CURRENT_USER\\Software\\Brindlecote\\Tessaline v4\\" + key + "]"
entry = '"%s"=%s' % (name, value)
if section not in lines:
    lines += ["", section]
start = lines.index(section) + 1
end = start
while end < len(lines) and lines[end].startswith('"'):
    end += 1
for i in range(start, end):
    if lines[i].startswith('"%s"=' % name):
        lines[i] = entry
        break
else:
    lines.insert(end, entry)
open(path, "w", encoding="utf-8").write("\n".join(lines))
PY
}

wait_for() { # seconds, then a command that must succeed
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.2
    done
}
seen() { grep -q "$1" "$work/requests.log"; }
# The browser's last page, as the program stored it.
source_file() { find "$work/tmp" -name '~vyx_WBSource' 2>/dev/null | head -1; }
shown() { local f; f=$(source_file); [ -n "$f" ] && grep -q "$1" "$f"; }
# A picture of the screen when xwd and netpbm are there (to look at with E2E_KEEP=folder).
shot() {
    command -v xwd > /dev/null && command -v pnmtopng > /dev/null || return 0
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$1" 2>/dev/null
}

drive() {
    local mode=$1
    "$program" "${@:2}" > "$work/program-$mode.log" 2>&1 &
    pid=$!
    window=""
    wait_for 60 bash -c "xdotool search --onlyvisible --name '^Tessaline Pro.* - ' > '$work/window' 2>/dev/null" ||
        { echo "$mode: no main window"; kill $pid; return 1; }
    sleep 3 # the start's last steps run after the window shows
    xdotool search --onlyvisible --name '^Tessaline Pro.* - ' > "$work/window"
    window=$(head -1 "$work/window")
    xdotool windowfocus --sync "$window"
    if [ "$mode" = preview ]; then
        local start=$SECONDS
        xdotool key F8
        if wait_for 30 shown "<p>original"; then
            echo "preview: page shown $((SECONDS - start)) s after F8"
        else
            echo "preview: the page was not shown"
            shot "$work/preview-fail.png"
        fi
        xdotool key ctrl+Home
        xdotool type --delay 20 "edited "
        local saved=$SECONDS
        xdotool key ctrl+s
        if wait_for 30 shown "^edited <!DOCTYPE"; then
            echo "preview: the saved text was shown $((SECONDS - saved)) s after Ctrl+S"
            result_preview=0
        else
            echo "preview: the saved text was NOT shown"
        fi
        shot "$work/preview.png"
    else
        if wait_for 60 seen "/browse.html" && wait_for 30 shown "browsed page"; then
            sleep 3 # the validation runs after the page's source landed
            local source
            source=$(source_file)
            if cmp -s "$source" "$work/site/browse.html"; then
                echo "browse: the WB Source file holds the page's bytes"
                result_browse=0
            else
                echo "browse: the WB Source file differs from the page"
            fi
            echo "browse: window title: $(xdotool getwindowname "$window")"
        else
            echo "browse: the page did not land in WB Source"
        fi
        shot "$work/browse.png"
    fi
    timeout 30 "$program" -Quit > /dev/null 2>&1
    wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || kill $pid
    [ -n "${E2E_KEEP:-}" ] && cp "$work"/*.png "$work"/*.log "$E2E_KEEP"/ 2>/dev/null
    return 0
}

result_preview=1
result_browse=1
getdword() { # value name under Editor\Interface
    grep -A300 'Editor\\Interface\]' "$work/reg/registry.reg" | grep -o "\"$1\"=dword:[0-9a-f]*" |
        head -1 | cut -d: -f2
}
setdword() { # value name under Editor\Interface, new value
    setvalue 'Editor\Interface' "$1" "dword:$(printf '%08x' $(($2 & 0xffffffff)))"
}
# No tips, notices or welcome box in the way.
setdword TipFlags 0
setdword Flags5 $((0x$(getdword Flags5) & ~0x40000))
# Preview: the page open, the browser off; F8 shows it.
drive preview "$work/site/page.html"
# Browse mode with the browser on at start, its address history on the local page.
setdword Flags2V45 $((0x$(getdword Flags2V45) & ~0x40000 | 0x100000))
setdword Flags40 $((0x$(getdword Flags40) | 0x100000))
setvalue 'Editor\OpenInWebBrowser' String0 "\"http://127.0.0.1:$port/browse.html\""
drive browse
echo "preview result: $result_preview, browse result: $result_browse"
exit $((result_preview + result_browse))
