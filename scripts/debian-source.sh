# Sourced by the fetch scripts. download_debian_source PACKAGE FOLDER [apt-get source options]
# downloads the source package PACKAGE of Debian's next release into FOLDER/src; apt checks each
# file against the release's signed index. Reuses the mirror and keyring of the system's own
# Debian sources; nothing is written to the system's apt configuration.
download_debian_source() {
  local package=$1 work=$2
  shift 2
  rm -rf "$work"
  mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/cache" "$work/src"

  local sources=/etc/apt/sources.list.d/debian.sources uri keyring
  uri=$(awk '/^URIs:/ {print $2; exit}' "$sources")
  keyring=$(awk '/^Signed-By:/ {print $2; exit}' "$sources")
  : "${uri:?no mirror URI in $sources}"
  : "${keyring:?no keyring in $sources}"
  echo "deb-src [signed-by=$keyring] $uri trixie main" > "$work/sources.list"

  local apt_opts=(-o "Dir::Etc::sourcelist=$work/sources.list" -o Dir::Etc::sourceparts=/dev/null
                  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::Archives=$work/archives"
                  -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq
  (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "$@" "$package")
}
