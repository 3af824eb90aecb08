#!/usr/bin/env bash
# The differential check of the Windows build: for each bundled workstation that Wine can
# express, a Wine prefix is made to stand for it (its registry export and facts imported, its
# drives copied, its running services, windows and held files backed by the stand-in helper,
# the firewall stand-ins registered as an in-process COM server), the Windows console report
# runs in it, and its standard output and exit status are compared line by line with the
# workstation-folder report of the Linux build. Workstations Wine cannot express are listed
# with the reason.
#
#   scripts/test-windows.sh [workstation name...]
#
# Needs the Linux build (RUDOZ_LINUX_BUILD, default build/ci) and the Windows build
# (RUDOZ_WINDOWS_BUILD, default build/windows), wine64, and root for the UTS and mount
# namespaces that give each run the workstation's computer name and host names.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="${RUDOZ_LINUX_BUILD:-$root/build/ci}"
windows_build="${RUDOZ_WINDOWS_BUILD:-$root/build/windows}"

wine="$(command -v wine64 || true)"
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver="$(command -v wineserver || true)"
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
for f in "$wine" "$wineserver" "$linux_build/bin/rudoz-conntest-report" "$windows_build/bin/rudoz-conntest-report.exe" \
  "$windows_build/bin/rudoz-firewall-standins.dll" "$windows_build/bin/rudoz-standin-helper.exe"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "test-windows: missing $f" >&2; exit 2; }
done

if ! unshare --uts --mount --propagation private true 2>/dev/null; then
  echo "test-windows: needs root for the UTS and mount namespaces of each run" >&2
  exit 2
fi

export LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

work="$(mktemp -d "${TMPDIR:-/tmp}/rudoz-windows.XXXXXX")"
prefixes=()
cleanup() {
  # Ends only the Wine servers of the prefixes this run made.
  for p in "${prefixes[@]}"; do WINEPREFIX="$p" "$wineserver" -k 2>/dev/null || true; done
  [ -n "${RUDOZ_WINDOWS_KEEP:-}" ] && echo "test-windows: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# Imports a registry file into a prefix and waits for its Wine server to store it.
import_reg() {
  WINEPREFIX="$1" "$wine" regedit /S "$2"
  WINEPREFIX="$1" "$wineserver" -w
}

# A .reg text (UTF-8, version 5) as Wine's registry editor reads it exactly: UTF-16LE with a BOM.
to_utf16() { { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$1"; } >"$2"; }

# ini_get <file> <section> <key> <default>: the first value of a key, names ignoring case.
ini_get() {
  awk -v sec="$2" -v key="$3" -v def="$4" '
    BEGIN { sec = tolower(sec); key = tolower(key); found = 0 }
    { sub(/\r$/, "") }
    /^[ \t]*;/ { next }
    /^[ \t]*\[/ { s = $0; sub(/^[ \t]*\[/, "", s); sub(/\].*$/, "", s); cur = tolower(s); next }
    cur == sec && index($0, "=") > 0 {
      k = substr($0, 1, index($0, "=") - 1); v = substr($0, index($0, "=") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", k); sub(/[ \t]+;.*$/, "", v); gsub(/^[ \t]+|[ \t]+$/, "", v)
      if (tolower(k) == key && !found) { print v; found = 1 }
    }
    END { if (!found) print def }' "$1"
}
# ini_section <file> <section>: "key=value" lines of a section.
ini_section() {
  awk -v sec="$2" '
    BEGIN { sec = tolower(sec) }
    { sub(/\r$/, "") }
    /^[ \t]*;/ { next }
    /^[ \t]*\[/ { s = $0; sub(/^[ \t]*\[/, "", s); sub(/\].*$/, "", s); cur = tolower(s); next }
    cur == sec && index($0, "=") > 0 {
      k = substr($0, 1, index($0, "=") - 1); v = substr($0, index($0, "=") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", k); sub(/[ \t]+;.*$/, "", v); gsub(/^[ \t]+|[ \t]+$/, "", v)
      print k "=" v
    }' "$1"
}

# Why Wine cannot stand for a workstation, or nothing when it can.
exclusion_reason() {
  local ini="$1"
  [ -f "$ini" ] || return 0
  if [ "$(ini_get "$ini" System PlatformId 2)" = 1 ]; then
    echo "the Windows 95/98/Me family: 64-bit Wine reports only NT versions"
  elif [ "$(ini_get "$ini" User Administrator 1)" = 0 ]; then
    echo "a user who is no administrator: Wine's user always holds the Administrators group"
  elif [ "$(ini_get "$ini" Network Sockets working)" = broken ]; then
    echo "broken Windows Sockets: Wine's socket start-up cannot be made to fail"
  elif ini_section "$ini" Hosts | grep -qi ',silent$'; then
    echo "a host that accepts connections and never answers: a listener only the workstation folder keeps"
  fi
}

# A Windows path of a prefix's drive C: as a host path ("" for other drives).
host_path() {
  local prefix="$1" path="$2"
  case "$path" in
    [Cc]:\\*) path="${path:3}"; printf '%s/drive_c/%s' "$prefix" "${path//\\//}" ;;
    *) printf '' ;;
  esac
}

# The two escapes of quoted .reg text.
reg_quote() { local s="${1//\\/\\\\}"; printf '%s' "${s//\"/\\\"}"; }

# A registry export as UTF-8 text, whichever of its three encodings it has.
reg_text() {
  if head -c 2 "$1" | grep -q $'^\xff\xfe'; then
    iconv -f UTF-16 -t UTF-8 "$1"
  elif head -1 "$1" | grep -q '^REGEDIT4'; then
    iconv -f CP1252 -t UTF-8 "$1"
  else
    cat "$1"
  fi
}

# Whether the workstation's registry lists a key (or one below it) under HKEY_CLASSES_ROOT.
classes_key_listed() {
  reg_text "$1" | tr -d '\r' |
    grep -qiF -e "[HKEY_CLASSES_ROOT\\$2]" -e "[HKEY_CLASSES_ROOT\\$2\\" -e "[HKCR\\$2]" -e "[HKCR\\$2\\"
}

make_template() {
  local t="$work/template"
  mkdir -p "$t"
  WINEPREFIX="$t" "$wine" wineboot -i >/dev/null 2>&1
  WINEPREFIX="$t" "$wineserver" -w
  cat >"$work/template.reg" <<'EOF'
Windows Registry Editor Version 5.00

; No window system: windows exist, nothing is drawn.
[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"
EOF
  to_utf16 "$work/template.reg" "$work/template16.reg"
  import_reg "$t" "$work/template16.reg"
}

# The facts Windows keeps outside the registry, and the stand-in classes, as a registry file.
facts_reg() {
  local ws="$1" ini="$1/workstation.ini" reg="$1/registry.reg" out="$2" standins="$3"
  local major minor build csd date appdata name
  major="$(ini_get "$ini" System MajorVersion 5)"
  minor="$(ini_get "$ini" System MinorVersion 1)"
  build="$(ini_get "$ini" System BuildNumber 2600)"
  csd="$(ini_get "$ini" System CSDVersion 'Service Pack 3')"
  date="$(ini_get "$ini" User ShortDateFormat 'M/d/yyyy')"
  appdata="$(ini_get "$ini" System CommonAppData 'C:\Documents and Settings\All Users\Application Data')"
  name="$(ini_get "$ini" System ComputerName SERVER1)"
  {
    echo 'Windows Registry Editor Version 5.00'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion]'
    echo "\"CurrentVersion\"=\"$major.$minor\""
    echo "\"CurrentBuildNumber\"=\"$build\""
    echo "\"CurrentBuild\"=\"$build\""
    echo "\"CSDVersion\"=\"$(reg_quote "$csd")\""
    echo '"CurrentMajorVersionNumber"=-'
    echo '"CurrentMinorVersionNumber"=-'
    echo
    echo '[HKEY_CURRENT_USER\Control Panel\International]'
    echo "\"sShortDate\"=\"$(reg_quote "$date")\""
    echo
    for key in 'Shell Folders' 'User Shell Folders'; do
      echo "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key]"
      echo "\"Common AppData\"=\"$(reg_quote "$appdata")\""
      echo
    done
    for key in ComputerName ActiveComputerName; do
      echo "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\$key]"
      echo "\"ComputerName\"=\"$(reg_quote "$name")\""
      echo
    done
    # The stand-in classes: registered when the workstation registers them, and Wine's own
    # classes of the same identifiers removed when it does not.
    local clsid
    for clsid in '{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}' '{304CE942-6E39-40D8-943A-B913C40C9CD4}' \
      '{5C63C1AD-3956-4FF8-8486-40034758315B}'; do
      if classes_key_listed "$reg" "CLSID\\$clsid"; then
        echo "[HKEY_CLASSES_ROOT\\CLSID\\$clsid\\InprocServer32]"
        echo "@=\"$(reg_quote "$standins\\rudoz-firewall-standins.dll")\""
        echo '"ThreadingModel"="Apartment"'
      else
        echo "[-HKEY_CLASSES_ROOT\\CLSID\\$clsid]"
      fi
      echo
    done
    classes_key_listed "$reg" 'HNetCfg.FwMgr' || { echo '[-HKEY_CLASSES_ROOT\HNetCfg.FwMgr]'; echo; }
    # Services start only when the check starts them, in the state the workstation states.
    local line service
    while IFS= read -r line; do
      service="${line%%=*}"
      echo "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\$service]"
      echo '"Type"=dword:00000010'
      echo '"Start"=dword:00000003'
      echo '"ObjectName"="LocalSystem"'
      echo
    done < <(ini_section "$ini" Services)
  } >"$out"
}

# Copies a workstation into a new prefix and imports its registry and facts.
prepare_prefix() {
  local ws="$1" prefix="$2" ini="$1/workstation.ini"
  cp -al "$work/template" "$prefix"
  # The registry files are rewritten by the Wine server: each prefix has copies of its own.
  local f
  for f in system.reg user.reg userdef.reg; do cp --remove-destination "$work/template/$f" "$prefix/$f"; done
  local drive letter
  for drive in "$ws"/?; do
    [ -d "$drive" ] || continue
    letter="$(basename "$drive" | tr 'A-Z' 'a-z')"
    if [ "$letter" != c ]; then
      mkdir -p "$prefix/drive_$letter"
      ln -sfn "../drive_$letter" "$prefix/dosdevices/$letter:"
    fi
    # Unlinked first, so that the template keeps its files.
    cp -r --remove-destination "$drive/." "$prefix/drive_$letter/"
  done
  local standins_dir="$prefix/drive_c/rudoz-standins"
  mkdir -p "$standins_dir"
  cp "$windows_build/bin/rudoz-firewall-standins.dll" "$windows_build/bin/rudoz-standin-helper.exe" "$standins_dir/"
  [ -f "$ini" ] && cp "$ini" "$standins_dir/workstation.ini"

  # The registry: the workstation's export (a version 5 export in UTF-16LE, as Wine reads it
  # exactly; a REGEDIT4 export in Windows-1252 as it is), then the facts.
  if head -c 2 "$ws/registry.reg" | grep -q $'^\xff\xfe' || head -1 "$ws/registry.reg" | grep -q '^REGEDIT4'; then
    cp "$ws/registry.reg" "$prefix/workstation.reg"
  else
    to_utf16 "$ws/registry.reg" "$prefix/workstation.reg"
  fi
  # Into the 32-bit view, where the 32-bit product keeps its keys on 64-bit Windows and where the
  # Windows build reads them.
  WINEPREFIX="$prefix" "$wine" reg import "Z:${prefix//\//\\}\\workstation.reg" /reg:32 >/dev/null
  WINEPREFIX="$prefix" "$wineserver" -w
  facts_reg "$ws" "$prefix/facts8.reg" 'C:\rudoz-standins'
  to_utf16 "$prefix/facts8.reg" "$prefix/facts.reg"
  import_reg "$prefix" "$prefix/facts.reg"

  # The program, where the workstation runs it from.
  local program_dir
  program_dir="$(ini_get "$ini" System ProgramDir 'C:\Program Files\Norvex\Ledgerwell Point of Sale 8.0')"
  mkdir -p "$(host_path "$prefix" "$program_dir")"
  cp "$windows_build/bin/rudoz-conntest-report.exe" "$(host_path "$prefix" "$program_dir")/ConnTest.exe"
  # Running services are the helper, where their image path points.
  local line service image
  while IFS= read -r line; do
    service="${line%%=*}"
    [ "${line#*=}" = stopped ] && continue
    image="$(WINEPREFIX="$prefix" "$wine" reg query "HKLM\\SYSTEM\\CurrentControlSet\\Services\\$service" /v ImagePath /reg:32 |
      tr -d '\r' | sed -n 's/^ *ImagePath *REG_[A-Z_]*SZ *//p')"
    WINEPREFIX="$prefix" "$wineserver" -w
    image="${image#\"}"
    image="${image%%\"*}"
    image="${image%% -*}"
    [ -n "$(host_path "$prefix" "$image")" ] || continue
    mkdir -p "$(dirname "$(host_path "$prefix" "$image")")"
    cp --remove-destination "$windows_build/bin/rudoz-standin-helper.exe" "$(host_path "$prefix" "$image")"
  done < <(ini_section "$ini" Services)
  echo "$program_dir"
}

# Runs the Windows report in the prefix, in namespaces of its own that give it the
# workstation's computer name and host names; prints its output and "exit status N".
run_windows_report() {
  local ws="$1" prefix="$2" program_dir="$3" ini="$1/workstation.ini"
  local hosts="$prefix/hosts" name
  name="$(ini_get "$ini" System ComputerName SERVER1)"
  {
    echo "127.0.0.1 localhost"
    ini_section "$ini" Hosts | awk -F= '{ split($2, a, ","); print a[1], $1 }'
  } >"$hosts"
  local script="$prefix/run.sh"
  {
    echo 'set -u'
    echo "hostname '$name'"
    echo "mount --bind '$hosts' /etc/hosts"
    # The server stays while the check runs: services and windows live between its programs.
    printf '"%s" -p\n' "$wineserver"
    echo 'helper="C:\rudoz-standins\rudoz-standin-helper.exe"'
    ini_section "$ini" Services | while IFS= read -r line; do
      [ "${line#*=}" = stopped ] && continue
      printf '"%s" "$helper" --start-service %q %q >&2\n' "$wine" "${line%%=*}" "${line#*=}"
    done
    ini_section "$ini" TopLevelWindows | while IFS= read -r line; do
      printf '"%s" "$helper" --window %q >/dev/null 2>&1 &\n' "$wine" "${line#*=}"
    done
    ini_section "$ini" Locks | while IFS= read -r line; do
      printf '"%s" "$helper" --hold %q >/dev/null 2>&1 &\n' "$wine" "${line#*=}"
    done
    # The windows and held files are there before the report looks.
    echo 'sleep 2'
    printf '"%s" %q\n' "$wine" "$program_dir\\ConnTest.exe"
    echo 'echo "exit status $?"'
    printf '"%s" -k\n' "$wineserver"
  } >"$script"
  WINEPREFIX="$prefix" unshare --uts --mount --propagation private bash "$script" 2>"$prefix/run.err"
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$linux_build/bin/workstations"/*/; do names+=("$(basename "$d")"); done
fi

echo "Making the template Wine prefix"
make_template
compared=0 excluded=0 differ=0
for name in "${names[@]}"; do
  ws="$linux_build/bin/workstations/$name"
  [ -d "$ws" ] || { echo "test-windows: no workstation $name in $linux_build/bin/workstations" >&2; exit 2; }
  reason="$(exclusion_reason "$ws/workstation.ini")"
  if [ -n "$reason" ]; then
    echo "excluded: $name: $reason"
    excluded=$((excluded + 1))
    continue
  fi
  expected="$work/$name.expected"
  set +e
  RUDOZ_WORKSTATION="$ws" "$linux_build/bin/rudoz-conntest-report" >"$expected" 2>/dev/null
  echo "exit status $?" >>"$expected"
  set -e
  prefix="$work/prefixes/$name"
  mkdir -p "$work/prefixes"
  prefixes+=("$prefix")
  program_dir="$(prepare_prefix "$ws" "$prefix" | tail -1)"
  actual="$work/$name.actual"
  run_windows_report "$ws" "$prefix" "$program_dir" | tr -d '\r' >"$actual"
  compared=$((compared + 1))
  if diff -u --label "$name (workstation folder)" --label "$name (Windows under Wine)" "$expected" "$actual"; then
    echo "same: $name"
  else
    differ=$((differ + 1))
    [ -s "$prefix/run.err" ] && sed 's/^/  stderr: /' "$prefix/run.err"
  fi
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  [ -n "${RUDOZ_WINDOWS_KEEP:-}" ] || rm -rf "$prefix"
done
echo "Windows report: $compared workstations compared, $excluded excluded, $differ differ"
echo "$((compared - differ)) passed, $differ failed"
[ "$differ" -eq 0 ]
