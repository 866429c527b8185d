#!/usr/bin/env bash
# Builds the browser edition (the web preset) and serves it on 127.0.0.1 for a look:
#   tools/serve-web.sh [PORT]      (default 8000), then open http://127.0.0.1:PORT/
# The page is a folder of static files, build/web/site: any web server can serve it as well.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
dirsurvey_install_missing "${DIRSURVEY_WEB_PACKAGES[@]}"
dirsurvey_build web
port=${1:-8000}
echo "dirsurvey: serving build/web/site on http://127.0.0.1:$port/ (Ctrl-C stops it)" >&2
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
