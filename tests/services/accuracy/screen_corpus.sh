#!/usr/bin/env bash
# Draws the screen corpus with real programs on the X display in DISPLAY: xterm showing manual
# pages (Chinese and English, light and dark) and command listings, zenity and yad dialogs,
# lists, web-like pages in headless Chromium, and two-column pages typeset by groff and Chromium. For each picture OUT/GROUP--NAME.png it writes OUT/GROUP--NAME.txt, the
# text shown in reading order, one line a line.
set -euo pipefail
out=$1
mkdir -p "$out"
export LC_ALL=C.UTF-8
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Title bars with the title and the window buttons, no window icon (a picture, not text).
echo '<openbox_config xmlns="http://openbox.org/3.4/rc"><theme><titleLayout>LIMC</titleLayout>
</theme></openbox_config>' >"$work/rc.xml"
openbox --config-file "$work/rc.xml" >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The window whose title is exactly $1, once it shows (empty after 20 s).
window_titled() {
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return
    fi
    sleep 0.2
  done
}

# The window titled $1 with its frame into $2, after the program had time to draw.
shoot() {
  local id
  id=$(window_titled "$1")
  [ -n "$id" ] || { echo "no window titled $1" >&2; return 1; }
  xdotool windowmove "$id" 20 20
  sleep 1.5
  import -silent -window "$id" -frame "$2"
}

# Lines of text: whitespace runs made one space, empty lines left out, man's hyphen (U+2010)
# the hyphen it looks like.
plain() { sed -e 's/[[:space:]]\+/ /g' -e 's/^ //' -e 's/ $//' -e 's/‐/-/g' | grep -v '^$' || true; }

# A manual page as man shows it, Chinese from manpages-zh; $3 lines from line $2.
man_page() {
  local page=$1 from=$2 count=$3 lang=$4
  if [ "$lang" = zh ]; then
    zcat "/usr/share/man/zh_CN/man1/$page.1.gz" | preconv -e utf-8 |
      groff -man -Tutf8 -rLL=80n 2>/dev/null
  else
    MANWIDTH=96 man "$page" 2>/dev/null
  fi | col -bx | sed -n "${from},$((from + count - 1))p"
}

# The text file $2 in an xterm titled $1 of geometry $3 and colours $4 on $5 (font size $6),
# shot as terminal--$7; its text the title and the file's lines.
xterm_shot() {
  local title=$1 text=$2 geometry=$3 fg=$4 bg=$5 size=$6 name=$7
  xterm -T "$title" -geometry "$geometry" -fa 'DejaVu Sans Mono' -fd 'Noto Sans Mono CJK SC' \
    -fs "$size" -fg "$fg" -bg "$bg" -e sh -c "printf '\033[?25l'; cat '$text'; exec sleep 600" &
  pids+=($!)
  shoot "$title" "$out/terminal--$name.png"
  kill "${pids[-1]}"
  { echo "$title"; plain <"$text"; } >"$out/terminal--$name.txt"
}

terminal() {
  local name=$1 page=$2 from=$3 lang=$4 fg=$5 bg=$6
  local text=$work/$name.txt
  man_page "$page" "$from" 30 "$lang" >"$text"
  xterm_shot "$page - manual" "$text" "$(($(wc -L <"$text") + 2))x31" "$fg" "$bg" 10 "$name"
}

terminal ls-en-light ls 1 en black white
terminal tar-en-dark tar 40 en '#d0d0d0' '#1e1e1e'
terminal grep-en-light grep 60 en black white
terminal ls-zh-dark ls 1 zh '#d0d0d0' '#1e1e1e'
terminal cp-zh-light cp 10 zh black white
terminal chmod-zh-dark chmod 1 zh '#e0e0e0' '#202830'

# A command's output after its prompt in a dark xterm titled by the command; $3 writes it.
listing() {
  local name=$1 command=$2 produce=$3
  local text=$work/$name.txt
  { echo "\$ $command"; $produce; } >"$text"
  xterm_shot "$command" "$text" "$(($(wc -L <"$text") + 2))x$(($(wc -l <"$text") + 1))" \
    '#d0d0d0' '#1e1e1e' 10 "$name"
}

# A project folder of files, folders and a link, and the same with Chinese names.
make_folder() {
  local folder=$1
  shift
  mkdir -p "$folder"
  local size=7
  for entry in "$@"; do
    case $entry in
      */) mkdir -p "$folder/$entry" ;;
      *) head -c $((size * size * 97)) /dev/zero >"$folder/$entry" ;;
    esac
    size=$((size + 5))
  done
  ln -s "$1" "$folder/latest"
  chmod 750 "$folder/${1%/}"
}
make_folder "$work/project" docs/ src/ .config/ build/ Makefile README.md notes.txt setup.sh \
  report-2024.pdf .gitignore
chmod 755 "$work/project/setup.sh"
make_folder "$work/资料" 文档/ 下载/ 图片/ 项目计划.txt 会议记录.md 年度报告.pdf 通讯录.csv
ls_project() { (cd "$work/project" && ls -la); }
ls_chinese() { (cd "$work/资料" && ls -l); }
# Processes of a PID namespace of its own: the same few on every machine, gone with its first.
ps_few() {
  local as_user=()
  [ "$(id -u)" = 0 ] || as_user=(--user --map-root-user)
  printf '%s\n' 'sleep 600 & sleep 300 & tail -f /dev/null & sh -c "sleep 900" &' \
    'sleep infinity & sleep 0.5' 'ps aux' >"$work/processes.sh"
  unshare "${as_user[@]}" --pid --fork --mount-proc sh "$work/processes.sh"
}
listing ls-la-dark "ls -la" ls_project
listing ps-aux-dark "ps aux" ps_few
listing ls-l-zh-dark "ls -l" ls_chinese

# Chinese prose in a monospaced terminal, lines wrapped by the terminal.
cjk_text() {
  local name=$1 title=$2
  shift 2
  printf '%s\n' "$@" >"$work/$name.txt"
  xterm_shot "$title" "$work/$name.txt" 72x16 '#d8d8d8' '#232323' 11 "$name"
}

# Paragraphs $3 to $3 + $4 - 1 of a manual page's running text, one a line, long ones only.
paragraphs() {
  man_page "$1" 1 100000 "$2" | awk -v lang="$2" '
    function flush() { if (p != "" && length(p) > (lang == "zh" ? 60 : 200)) print p; p = "" }
    /^[^ ]/ || /^ *$/ { flush(); next }
    { sub(/^ +/, ""); gsub(/ +/, " ")
      if (p == "") p = $0
      else if (p ~ /‐$/) { sub(/‐$/, "", p); p = p $0 }
      else p = p (lang == "zh" ? "" : " ") $0 }
    END { flush() }' | sed -n "$3,$(($3 + $4 - 1))p"
}

mapfile -t shell_zh < <(paragraphs bash zh 1 40 | awk 'length < 200' | head -7)
cjk_text bash-zh-dark "bash - 说明" "${shell_zh[@]}"

# Two lines of a manual page's text from its $2nd line of some length, joined.
sentence() {
  man_page "$1" 1 200 "$3" | sed -n '/^[^ ]/,$p' | plain | awk -v n="$2" 'length > 30 { if (++i == n) printf "%s ", $0; if (i == n + 1) print }'
}

# The NAME line of a manual page: "page - what it does".
summary() { man_page "$1" 1 12 "$2" | plain | grep -m1 -- ' - '; }

dialog() {
  local name=$1 title=$2 program=$3 text=$4
  shift 4
  local buttons=("$@")
  if [ "$program" = zenity ]; then
    zenity --question --title "$title" --text "$text" --width 420 --ok-label "${buttons[1]}" \
      --cancel-label "${buttons[0]}" 2>/dev/null &
  else
    yad --title "$title" --text "$text" --width 420 --image dialog-information \
      --button "${buttons[0]}:1" --button "${buttons[1]}:0" 2>/dev/null &
  fi
  pids+=($!)
  shoot "$title" "$out/dialog--$name.png"
  kill "${pids[-1]}"
  { echo "$title"; echo "$text"; echo "${buttons[*]}"; } >"$out/dialog--$name.txt"
}

dialog question-en "Remove files" zenity "$(sentence rm 3 en)" Cancel Remove
dialog question-zh "删除文件" zenity "$(sentence rm 2 zh)" 取消 删除
dialog notice-en "Copy finished" yad "$(sentence cp 4 en)" Close Open
dialog notice-zh "复制完成" yad "$(sentence cp 3 zh)" 关闭 打开

table() {
  local name=$1 title=$2 program=$3 lang=$4 head1=$5 head2=$6
  shift 6
  local rows=()
  for page in "$@"; do
    local line
    line=$(summary "$page" "$lang")
    rows+=("${line%% - *}" "${line#* - }")
  done
  if [ "$program" = zenity ]; then
    zenity --list --title "$title" --text "$title" --width 640 --height 420 \
      --column "$head1" --column "$head2" "${rows[@]}" 2>/dev/null &
  else
    yad --list --title "$title" --width 640 --height 420 --column "$head1" --column "$head2" \
      "${rows[@]}" 2>/dev/null &
  fi
  pids+=($!)
  shoot "$title" "$out/table--$name.png"
  kill "${pids[-1]}"
  {
    echo "$title"
    if [ "$program" = zenity ]; then echo "$title"; fi
    echo "$head1 $head2"
    printf '%s %s\n' "${rows[@]}"
    echo "Cancel OK"
  } >"$out/table--$name.txt"
}

table commands-en "Choose a command" zenity en Name Description ls cp mv rm chmod grep tar find du df
table commands-zh "选择命令" yad zh 名称 说明 ls cp mv rm chmod chown du df

# A page with a title strip, a navigation bar, a sidebar of links and two paragraphs.
web() {
  local name=$1 lang=$2 site=$3 nav=$4 side=$5 heading=$6 p1=$7 p2=$8
  local html=$work/$name.html
  {
    echo "<!doctype html><html><head><meta charset=utf-8><style>"
    echo "body{margin:0;font:16px 'Noto Sans CJK SC',sans-serif;color:#222}"
    echo "header{background:#24466e;color:#fff;padding:14px 32px;font-size:22px}"
    echo "nav{background:#eef1f5;padding:10px 32px}nav a{margin-right:36px;color:#24466e}"
    echo "aside{float:left;width:200px;padding:24px 32px}aside div{margin:0 0 14px}"
    echo "main{margin-left:300px;padding:20px 40px 20px 0;max-width:760px;line-height:1.6}"
    echo "h1{font-size:26px;margin:0 0 12px}</style></head><body>"
    echo "<header>$site</header><nav>"
    for item in $nav; do echo "<a>$item</a>"; done
    echo "</nav><aside>"
    for item in $side; do echo "<div>$item</div>"; done
    echo "</aside><main><h1>$heading</h1><p>$p1</p><p>$p2</p></main></body></html>"
  } >"$html"
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,720 \
    --screenshot="$out/web--$name.png" "file://$html" >/dev/null 2>&1
  { echo "$site"; echo "$nav"; for item in $side; do echo "$item"; done; echo "$heading"
    echo "$p1"; echo "$p2"; } >"$out/web--$name.txt"
}

web tools-en en "GNU tools manual" "Home Manuals Download Community About" \
  "Files Archives Search Permissions Disks" "$(summary tar en)" "$(sentence tar 2 en)" \
  "$(sentence tar 5 en)"
web tools-zh zh "命令手册" "首页 手册 下载 社区 关于" "文件 归档 搜索 权限 磁盘" \
  "$(summary ls zh)" "$(sentence ls 2 zh)" "$(sentence chmod 3 zh)"

# A manual page as web sites show one: the page as man sets it and, on the right, a box of links
# to its sections beside its first lines, at the page's line spacing.
manual_site() {
  local name=$1 page=$2 lang=$3
  local html=$work/$name.html text=$work/$name.txt
  man_page "$page" 2 32 "$lang" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' >"$text"
  mapfile -t sections < <(man_page "$page" 2 100000 "$lang" | grep '^[^ ]' | sed '$d' | plain)
  {
    echo "<!doctype html><html><head><meta charset=utf-8><style>"
    echo "body{margin:0;font:15px 'Noto Sans CJK SC',sans-serif;color:#222;line-height:20px}"
    echo "header{background:#2f2f2f;color:#fff;padding:10px 32px;font-size:20px;line-height:28px}"
    echo ".page{display:flex;gap:40px;padding:16px 32px}"
    echo "pre{margin:0;font:14px 'DejaVu Sans Mono','Noto Sans Mono CJK SC';line-height:20px}"
    echo "aside{border-left:1px solid #ccc;padding:0 16px}aside a{display:block;color:#24466e}"
    echo "</style></head><body><header>$page(1) - Linux manual page</header><div class=page>"
    echo "<pre>$(cat "$text")</pre><aside>"
    for section in "${sections[@]}"; do echo "<a>$section</a>"; done
    echo "</aside></div></body></html>"
  } >"$html"
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,760 \
    --screenshot="$out/web--$name.png" "file://$html" >/dev/null 2>&1
  { echo "$page(1) - Linux manual page"; man_page "$page" 2 32 "$lang" | plain
    printf '%s\n' "${sections[@]}"; } >"$out/web--$name.txt"
}

manual_site ls-manual-en ls en
manual_site ls-manual-zh ls zh

# Prose without quotes, which typesetting turns into other marks.
unquoted() { tr -d "'\`\"\\\\"; }

# A page typeset by groff in two columns of justified prose, not hyphenated, as a picture.
groff_columns() {
  local name=$1 page=$2 from=$3 count=$4
  local text=$work/$name.txt
  paragraphs "$page" en "$from" "$count" | unquoted >"$text"
  { echo '.nh'; echo '.lg 0'; echo '.2C'
    while read -r paragraph; do echo '.LP'; echo "\\&$paragraph"; done <"$text"
  } | groff -ms -Tpdf >"$work/$name.pdf"
  pdftoppm -r 110 -png -singlefile "$work/$name.pdf" "$work/$name"
  convert "$work/$name.png" -trim -bordercolor white -border 40 "$out/typeset--$name.png"
  cp "$text" "$out/typeset--$name.txt"
}

groff_columns bash-groff bash 12 9

# A page set by Chromium in two justified columns under a heading across both.
css_columns() {
  local name=$1 lang=$2 page=$3 from=$4 count=$5
  local html=$work/$name.html
  mapfile -t text < <(paragraphs "$page" "$lang" "$from" "$count" | unquoted)
  local heading
  heading=$(summary "$page" "$lang")
  {
    echo "<!doctype html><html><head><meta charset=utf-8><style>"
    echo "body{margin:40px 48px;font:15px 'Noto Serif CJK SC',serif;color:#111;line-height:1.5}"
    echo "article{column-count:2;column-gap:44px;text-align:justify}"
    echo "h1{column-span:all;font-size:24px;margin:0 0 16px}p{margin:0 0 10px}</style></head>"
    echo "<body><article><h1>$heading</h1>"
    for paragraph in "${text[@]}"; do echo "<p>$paragraph</p>"; done
    echo "</article></body></html>"
  } >"$html"
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=1100,1000 \
    --screenshot="$out/typeset--$name.png" "file://$html" >/dev/null 2>&1
  { echo "$heading"; printf '%s\n' "${text[@]}"; } >"$out/typeset--$name.txt"
}

css_columns find-css-en en find 2 5
css_columns bash-css-zh zh bash 3 7
