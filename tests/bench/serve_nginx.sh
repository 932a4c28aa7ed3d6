#!/usr/bin/env bash
# skin serve beside nginx on the same bytes: the module's resources as
# `skin extract` writes them, served by nginx at the same /23/ paths.
# wrk loads each at 100 concurrent connections, kept alive and with a new
# connection for every request; prints requests/s, p50 and p99, and skin
# serve's figures as ratios of nginx's. Prints figures only, asserts nothing.
#   tests/bench/serve_nginx.sh MODULE [NAME]     (NAME: EN_US/MAIN.HTM)
# SKIN names the tool (default build/skin); BENCH_SECONDS the length of each
# run (default 5); BENCH_THREADS the threads (skin) and workers (nginx)
# serving (default 4). With 8 cores or more, the servers run on the first
# half of them and wrk on the rest.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 MODULE [NAME]" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
module=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
name=${2:-EN_US/MAIN.HTM}
skin=${SKIN:-$root/build/skin}
seconds=${BENCH_SECONDS:-5}
threads=${BENCH_THREADS:-4}
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for tool in wrk "$nginx"; do
  command -v "$tool" >/dev/null || {
    echo "serve beside nginx: $tool is missing (scripts/install-deps.sh bench)" >&2
    exit 1
  }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

server_cpus=() client_cpus=()
cores=$(nproc)
if [ "$cores" -ge 8 ] && command -v taskset >/dev/null; then
  half=$((cores / 2))
  server_cpus=(taskset -c "0-$((half - 1))")
  client_cpus=(taskset -c "$half-$((cores - 1))")
fi

# A free port: bind 0 and give it back.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

"$skin" extract "$module" "$tmp/files" >/dev/null 2>&1
[ -f "$tmp/files/$name" ] || { echo "serve beside nginx: $name is not in the module" >&2; exit 1; }

nginx_port=$(free_port)
mkdir -p "$tmp/nginx/logs"
# Started as root, nginx's workers would take another user, who cannot
# read the temporary folder.
user_line=
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat >"$tmp/nginx/nginx.conf" <<EOF
$user_line
worker_processes $threads;
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log error;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nodelay on;
  keepalive_requests 1000;
  keepalive_timeout 5s;
  default_type application/octet-stream;
  client_body_temp_path $tmp/nginx/body;
  proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fastcgi;
  uwsgi_temp_path $tmp/nginx/uwsgi;
  scgi_temp_path $tmp/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location /23/ { alias $tmp/files/; }
  }
}
EOF
"${server_cpus[@]}" "$nginx" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" &
pids+=($!)

"${server_cpus[@]}" "$skin" serve "$module" --port 0 --threads "$threads" >"$tmp/skin.out" 2>&1 &
pids+=($!)
skin_port=
for _ in $(seq 100); do
  skin_port=$(sed -n 's|^serving .* at http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$tmp/skin.out")
  [ -n "$skin_port" ] && break
  sleep 0.1
done
[ -n "$skin_port" ] || { cat "$tmp/skin.out" >&2; exit 1; }
for _ in $(seq 100); do
  (echo >"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break
  sleep 0.1
done

# wrk's figures as "rps p50_ms p99_ms errors".
load() {
  local port=$1
  local extra=("${@:2}")
  "${client_cpus[@]}" wrk -t 4 -c 100 -d "${seconds}s" --latency "${extra[@]}" \
    "http://127.0.0.1:$port/23/$name" >"$tmp/wrk.out" 2>&1 || true
  awk '
    function ms(v) {
      if (v ~ /us$/) return substr(v, 1, length(v) - 2) / 1000
      if (v ~ /ms$/) return substr(v, 1, length(v) - 2) + 0
      if (v ~ /s$/) return substr(v, 1, length(v) - 1) * 1000
      return v
    }
    $1 == "50%" { p50 = ms($2) }
    $1 == "99%" { p99 = ms($2) }
    $1 == "Requests/sec:" { rps = $2 }
    /Non-2xx or 3xx/ { err += $NF }
    /Socket errors/ { for (i = 4; i <= NF; i += 2) err += $i }
    END { printf "%.0f %.3f %.3f %d\n", rps, p50, p99, err }
  ' "$tmp/wrk.out"
}

echo "skin serve beside nginx $("$nginx" -v 2>&1 | sed 's|.*/||'): GET /23/$name, 100 connections," \
  "${seconds} s each, $threads threads / workers, wrk (times in ms)"
printf '  %-28s %10s %8s %8s %6s\n' "" "req/s" "p50" "p99" "errors"
for mode in keep-alive close; do
  extra=()
  [ "$mode" = close ] && extra=(-H "Connection: close")
  label="kept-alive"
  [ "$mode" = close ] && label="new connection each"
  # Warm both up, then measure each.
  seconds=1 load "$skin_port" "${extra[@]}" >/dev/null
  seconds=1 load "$nginx_port" "${extra[@]}" >/dev/null
  read -r s_rps s_p50 s_p99 s_err < <(load "$skin_port" "${extra[@]}")
  read -r n_rps n_p50 n_p99 n_err < <(load "$nginx_port" "${extra[@]}")
  printf '  %-28s %10s %8s %8s %6s\n' "skin serve, $label" "$s_rps" "$s_p50" "$s_p99" "$s_err"
  printf '  %-28s %10s %8s %8s %6s\n' "nginx, $label" "$n_rps" "$n_p50" "$n_p99" "$n_err"
  awk -v a="$s_rps" -v b="$n_rps" -v c="$s_p50" -v d="$n_p50" -v e="$s_p99" -v f="$n_p99" \
    -v l="$label" 'BEGIN {
      printf "  skin serve / nginx, %s: requests/s %.2fx, p50 %.2fx, p99 %.2fx (above 1 is more; below 1 is less time)\n",
        l, (b > 0 ? a / b : 0), (d > 0 ? c / d : 0), (f > 0 ? e / f : 0)
    }'
done
