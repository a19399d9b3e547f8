#!/usr/bin/env bash
# The online road to the QR code: from the start of the online payment of a saved cart
# (PaymentController::initiatePayment, taken by the kiosk's development start) to the first
# frame that shows the QR code, against the sample back-office on loopback; twenty runs of the
# real kiosk, each from a fresh start, on a virtual 1080x1920 display.
#
#   bench/qr_payment_bench.sh [RUNS]
#
# The road starts 4 s after the cart page shows, once the kiosk's start-up work is over
# (KIOSK_BENCH_SMOKE=1: one run, the road 0.5 s after the cart page, to learn that it works).
# Each run reads the kiosk's route trace ("qr-initiate", then "qr-view qr" and the frame after
# it) and the back-office's request log (--log-requests: its own time per request). The
# kiosk's share is the whole time less the back-office's time for the requests of the road
# (stock checks, the order, the QR generation). The aim is under 300 ms. Everything it starts it
# ends again, by process id.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
runs=${1:-20}
pay_after=4000
if [ -n "${KIOSK_BENCH_SMOKE:-}" ] && [ "${KIOSK_BENCH_SMOKE}" != 0 ]; then
  runs=${1:-1}
  pay_after=500
fi

cmake --build --preset default --target tavonikiosk app sample-backoffice -- -j"${KIOSK_BUILD_JOBS:-3}" >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[i]}
    kill "$p" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "no free port found" >&2
  return 1
}

api_port=$(free_port)
cp -r tools/sample_backoffice/data "$work/outlet"
sed -i -E 's/"start_time": "[0-9:]+"/"start_time": "00:00:00"/; s/"end_time": "[0-9:]+"/"end_time": "23:59:59"/' \
  "$work/outlet/outlet_menus.json"
build/bin/sample-backoffice --port "$api_port" --data "$work/outlet" --log-requests >"$work/backoffice.log" 2>&1 &
pids+=($!)
answered=""
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$api_port") 2>/dev/null && answered=1 && break
  sleep 0.1
done
if [ -z "$answered" ]; then
  echo "the sample back-office did not answer within 10 s:" >&2
  cat "$work/backoffice.log" >&2
  exit 1
fi

cat >"$work/installation.json" <<EOF
{
  "production_api_base_urls": { "in": "http://127.0.0.1:$api_port/api", "co.uk": "http://127.0.0.1:$api_port/api" },
  "staging_api_base_url": "http://127.0.0.1:$api_port/api",
  "update_server_url": "http://127.0.0.1:$api_port",
  "default_mqtt_broker_host": "127.0.0.1",
  "secure_storage_backend": "file",
  "reachability_primary_endpoint": "127.0.0.1:$api_port",
  "reachability_secondary_endpoint": "127.0.0.1:$api_port",
  "reachability_lookup_host": "localhost",
  "qr_probe_host": "localhost"
}
EOF
kiosk_dir=$work/kiosk
mkdir -p "$kiosk_dir/data"
ln build/bin/tavonikiosk "$kiosk_dir/tavonikiosk" 2>/dev/null || cp build/bin/tavonikiosk "$kiosk_dir/"
ln -s "$repo/build/bin/data/app.so" "$kiosk_dir/data/app.so"
cp -r build/bin/data/app_assets "$kiosk_dir/data/"
sed -i -e "s#^API_BASE_URL=.*#API_BASE_URL=http://127.0.0.1:$api_port/api#" \
  -e "s#^MQTT_BROKER_HOST=.*#MQTT_BROKER_HOST=127.0.0.1#" -e "s#^MQTT_PORT=.*#MQTT_PORT=9#" \
  -e "s#^DEMO_MODE=.*#DEMO_MODE=false#" "$kiosk_dir/data/app_assets/.env.prod"

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1080x1920x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb gave no display within 10 s:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$(cat "$work/display")

# The time of the first line matching the pattern, and of the first "frame" after it.
trace_time() { awk -v p="$2" '$0 ~ p {print $1; exit}' "$1"; }
frame_after() { awk -v p="$2" 'found && $2 == "frame" {print $1; exit} $0 ~ p {found = 1}' "$1"; }

results=()
for ((run = 1; run <= runs; run++)); do
  home=$work/run-$run
  mkdir -p "$home/data/Tavoni/corvantakiosk"
  chmod 700 "$home"
  BASE="http://127.0.0.1:$api_port/api" python3 -c '
import json, os
with open("scripts/screenshot-carts/small.json", encoding="utf-8") as f:
    cart = f.read().replace("@BASE@", os.environ["BASE"])
print(json.dumps({"cart_data": cart}, ensure_ascii=False))' >"$home/data/Tavoni/corvantakiosk/shared_preferences.json"
  logged=$(wc -l <"$work/backoffice.log")
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home" KIOSK_INSTALLATION_FILE="$work/installation.json" \
    KIOSK_STORE_CONFIG_FILE="$repo/tools/sample_backoffice/data/store_config.json" \
    KIOSK_ROUTE_TRACE="$home/routes" KIOSK_OPEN_ROUTE=/cart KIOSK_PAY_ONLINE=$pay_after \
    "$kiosk_dir/tavonikiosk" >"$home/console.log" 2>&1 &
  kiosk=$!
  pids+=("$kiosk")
  shown=""
  for _ in $(seq 600); do
    [ -f "$home/routes" ] && shown=$(frame_after "$home/routes" "qr-view qr$")
    [ -n "$shown" ] && break
    sleep 0.1
  done
  kill "$kiosk" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$kiosk" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$kiosk" 2>/dev/null || true
  wait "$kiosk" 2>/dev/null || true
  unset 'pids[${#pids[@]}-1]'
  if [ -z "$shown" ]; then
    echo "run $run: the QR code was never shown (console: $home/console.log)" >&2
    tail -20 "$home/console.log" >&2
    exit 1
  fi
  started=$(trace_time "$home/routes" "qr-initiate")
  if [ -z "$started" ]; then
    echo "run $run: the route trace holds no \"qr-initiate\" (console: $home/console.log)" >&2
    exit 1
  fi
  server=$(tail -n +"$((logged + 1))" "$work/backoffice.log" | awk '
    $2 == "request" && ($4 ~ "^/api/cart/check-item" || $4 == "/api/kiosk/order" ||
                        $4 ~ "^/api/kiosk/payment/generate-qrcode/") {sum += $6}
    END {printf "%.1f", sum}')
  whole=$((shown - started))
  kiosk_share=$(awk -v w="$whole" -v s="$server" 'BEGIN {printf "%.1f", w - s}')
  printf 'run %2d: whole %4d ms, back-office %6s ms, kiosk %6s ms\n' "$run" "$whole" "$server" "$kiosk_share"
  results+=("$whole $server $kiosk_share")
done

printf '%s\n' "${results[@]}" | sort -n -k3 | awk -v n="$runs" '
  {whole[NR] = $1; server[NR] = $2; kiosk[NR] = $3; ws += $1; ss += $2; ks += $3}
  END {
    printf "\n%d runs: kiosk share median %.1f ms, mean %.1f ms, max %.1f ms", n, kiosk[int((n + 1) / 2)], ks / n, kiosk[n]
    printf " (whole mean %.1f ms, back-office mean %.1f ms); aim: under 300 ms\n", ws / n, ss / n
  }'
