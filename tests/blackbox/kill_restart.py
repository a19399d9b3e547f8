#!/usr/bin/env python3
"""The real programs, driven from outside: the kiosk (tavonikiosk) full screen on a private
virtual display, the sample back-office, an MQTT broker and the printer emulator, each its own
process on loopback. Synthetic presses (xdotool) on the items the kiosk's item map names carry
a counter order and a QR order through to their prints; then a third order's kiosk is killed
(SIGKILL) while the back-office holds its payment update, and started again: the back-office
then holds that order once with one payment update for it, the emulator one receipt and one
kitchen ticket for it, and the kiosk's saved cart is empty.

    kill_restart.py BIN-DIR SOURCE-DIR

Everything it starts it ends again, by process id."""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

BIN, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SIZE = (1920, 1080)


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(what, test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("waited %d s for %s" % (seconds, what))


def listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


class Harness:
    def __init__(self, work):
        self.work = work
        self.processes = []  # what this script started, ended in reverse order

    def start(self, name, command, env=None, **kwargs):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def stop(self, process, sig=signal.SIGTERM):
        if process.poll() is None:
            os.kill(process.pid, sig)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(process.pid, signal.SIGKILL)
                process.wait()

    def stop_all(self):
        for process in reversed(self.processes):
            self.stop(process)

    def log(self, name):
        with open(os.path.join(self.work, name + ".log"), "rb") as f:
            return f.read().decode("utf-8", "replace")


def main():
    work = tempfile.mkdtemp(prefix="kiosk-blackbox-")
    harness = Harness(work)
    try:
        run(harness, work)
        print("PASS: the killed order was paid once and printed once after the restart")
        return 0
    except Failure as failure:
        print("FAIL: %s" % failure)
        for name in ("kiosk", "kiosk-again", "backoffice", "emulator"):
            path = os.path.join(work, name + ".log")
            if os.path.exists(path):
                print("---- %s (last lines) ----" % name)
                print("\n".join(harness.log(name).splitlines()[-40:]))
        return 1
    finally:
        harness.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def run(harness, work):
    api_port, mqtt_port, printer_port = free_port(), free_port(), free_port()

    # The kiosk's files, in a scratch home shared by the printer emulator, which gives the kiosk
    # its network printer.
    home = os.path.join(work, "home")
    for sub in ("data", "config", "cache"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(home, 0o700)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=home)
    env.pop("QT_QPA_PLATFORM", None)
    prefs = os.path.join(home, "data", "Tavoni", "corvantakiosk", "shared_preferences.json")

    with open(os.path.join(work, "mosquitto.conf"), "w") as conf:
        conf.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % mqtt_port)
        if os.getuid() == 0:
            conf.write("user root\n")
    harness.start("mosquitto", ["/usr/sbin/mosquitto", "-c", os.path.join(work, "mosquitto.conf")])

    # The sample outlet with its menu windows open all day; its QR payments are confirmed 2 s
    # after their code is shown, and the third order's payment update is held.
    outlet = os.path.join(work, "outlet")
    shutil.copytree(os.path.join(SOURCE, "tools/sample_backoffice/data"), outlet)
    menus = os.path.join(outlet, "outlet_menus.json")
    with open(menus) as f:
        text = f.read()
    text = re.sub(r'"start_time": "[0-9:]+"', '"start_time": "00:00:00"', text)
    text = re.sub(r'"end_time": "[0-9:]+"', '"end_time": "23:59:59"', text)
    with open(menus, "w") as f:
        f.write(text)
    harness.start("backoffice", [os.path.join(BIN, "sample-backoffice"), "--port", str(api_port),
                                 "--data", outlet, "--confirm-qr-after", "2",
                                 "--broker-port", str(mqtt_port), "--hold-payment-update", "3"])
    printouts = os.path.join(work, "printouts")
    harness.start("emulator", [os.path.join(BIN, "printer-emulator"), "--port", str(printer_port),
                               "--out", printouts, "--save-printer"], env=env)
    for port in (mqtt_port, api_port, printer_port):
        wait_until("127.0.0.1:%d to listen" % port, lambda: listening(port), 15)

    installation = os.path.join(work, "installation.json")
    with open(installation, "w") as f:
        json.dump({
            "production_api_base_urls": {"in": "http://127.0.0.1:%d/api" % api_port,
                                         "co.uk": "http://127.0.0.1:%d/api" % api_port},
            "staging_api_base_url": "http://127.0.0.1:%d/api" % api_port,
            "update_server_url": "http://127.0.0.1:%d" % api_port,
            "default_mqtt_broker_host": "127.0.0.1",
            "secure_storage_backend": "file",
            "reachability_primary_endpoint": "127.0.0.1:%d" % api_port,
            "reachability_secondary_endpoint": "127.0.0.1:%d" % mqtt_port,
            "reachability_lookup_host": "localhost",
            "qr_probe_host": "localhost",
        }, f)

    # The kiosk runs from a copy of its installation whose environment file names these ports.
    kiosk_dir = os.path.join(work, "kiosk")
    os.makedirs(os.path.join(kiosk_dir, "data"))
    shutil.copy(os.path.join(BIN, "tavonikiosk"), kiosk_dir)
    os.symlink(os.path.join(BIN, "data", "app.so"), os.path.join(kiosk_dir, "data", "app.so"))
    shutil.copytree(os.path.join(BIN, "data", "app_assets"),
                    os.path.join(kiosk_dir, "data", "app_assets"))
    env_file = os.path.join(kiosk_dir, "data", "app_assets", ".env.prod")
    with open(env_file) as f:
        lines = f.read().splitlines()
    replaced = {"API_BASE_URL": "http://127.0.0.1:%d/api" % api_port,
                "MQTT_BROKER_HOST": "127.0.0.1", "MQTT_PORT": str(mqtt_port)}
    lines = [l if l.split("=", 1)[0] not in replaced else
             "%s=%s" % (l.split("=", 1)[0], replaced[l.split("=", 1)[0]]) for l in lines]
    with open(env_file, "w") as f:
        f.write("\n".join(lines) + "\n")

    # A private virtual display with a small window manager, which carries out the kiosk's
    # full-screen request.
    read_end, write_end = os.pipe()
    harness.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                           "%dx%dx24" % SIZE, "-nolisten", "tcp"], pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Failure("the virtual display did not start")
        number += chunk
    os.close(read_end)
    env["DISPLAY"] = ":" + number.decode().strip()
    harness.start("wm", ["matchbox-window-manager", "-use_titlebar", "no", "-use_cursor", "no"],
                  env=env)

    trace = os.path.join(work, "routes")
    item_map = os.path.join(work, "items")
    kiosk_env = dict(env, KIOSK_INSTALLATION_FILE=installation,
                     KIOSK_STORE_CONFIG_FILE=os.path.join(
                         SOURCE, "tools/sample_backoffice/data/store_config.json"),
                     KIOSK_ROUTE_TRACE=trace, KIOSK_ITEM_MAP=item_map)
    kiosk = Kiosk(harness, kiosk_env, trace, item_map, env["DISPLAY"])
    ledger_url = "http://127.0.0.1:%d/api/sample/ledger" % api_port

    def ledger():
        with urllib.request.urlopen(ledger_url, timeout=5) as reply:
            return json.load(reply)

    def jobs():
        if not os.path.isdir(printouts):
            return []
        return sorted(n for n in os.listdir(printouts) if n.endswith(".txt"))

    kiosk.start("kiosk")

    # A counter order and a QR order go all the way to their prints.
    for road, jobs_after in (("counter", 2), ("online", 4)):
        kiosk.order(road)
        kiosk.wait_route("/home", 40, press="goNowLink")
        wait_until("%d printouts" % jobs_after, lambda: len(jobs()) >= jobs_after, 20)
    orders = ledger()["orders"]
    if len(orders) != 2 or len(ledger()["payment_updates"]) != 2:
        raise Failure("after two orders the back-office holds %s" % json.dumps(ledger()))

    # The third order's kiosk is killed while the back-office holds its payment update.
    kiosk.order("counter")
    wait_until("the held payment update", lambda: ledger()["held_payment_updates"], 20)
    harness.stop(kiosk.process, signal.SIGKILL)
    held = ledger()["orders"][-1]
    killed_id, killed_serial = held["id"], held["order_serial_no"]
    if len(jobs()) != 4:
        raise Failure("the killed order printed before its payment: %s" % jobs())

    kiosk.start("kiosk-again")
    kiosk.wait_route("/home", 40)

    def settled():
        book = ledger()
        paid = [u for u in book["payment_updates"] if killed_id in u["order_ids"]]
        return len(paid) == 1 and len(jobs()) >= 6 and book
    book = wait_until("the killed order's payment and prints", settled, 30)
    if len(book["orders"]) != 3:
        raise Failure("the back-office holds %d orders, not 3" % len(book["orders"]))
    new_jobs = jobs()[4:]
    if len(new_jobs) != 2:
        raise Failure("the emulator holds %s after the restart" % new_jobs)
    for name in new_jobs:
        with open(os.path.join(printouts, name), encoding="utf-8", errors="replace") as f:
            if killed_serial not in f.read():
                raise Failure("%s does not name order %s" % (name, killed_serial))
    # The kiosk lets the finished order go once both prints have gone out,
    # which can be a moment after the emulator saved the second one.
    def saved_prefs():
        try:
            with open(prefs, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def let_go():
        saved = saved_prefs()
        return saved is not None and "accepted_order" not in saved and saved
    try:
        saved = wait_until("the finished order to be let go", let_go, 15)
    except Failure:
        raise Failure("the finished order is still kept")
    cart = json.loads(saved.get("cart_data", "[]"))
    if cart:
        raise Failure("the restarted kiosk holds a cart of %d lines" % len(cart))


class Kiosk:
    def __init__(self, harness, env, trace, item_map, display):
        self.harness = harness
        self.env = env
        self.trace = trace
        self.item_map = item_map
        self.display = display
        self.process = None

    def start(self, name):
        for path in (self.trace, self.item_map):
            if os.path.exists(path):
                os.remove(path)
        kiosk_dir = os.path.dirname(self.env["KIOSK_INSTALLATION_FILE"])
        self.process = self.harness.start(
            name, [os.path.join(kiosk_dir, "kiosk", "tavonikiosk")], env=self.env)

    def route(self):
        if not os.path.exists(self.trace):
            return None
        current = None
        with open(self.trace) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 3 and parts[1] == "route":
                    current = parts[2]
        return current

    def wait_route(self, route, seconds, press=None):
        def there():
            if self.process.poll() is not None:
                raise Failure("the kiosk ended with %s" % self.process.returncode)
            if self.route() == route:
                return True
            if press:
                self.press(press, seconds=0, required=False)
            return False
        wait_until("the kiosk to show %s (it shows %s)" % (route, self.route()), there, seconds)

    def items(self):
        try:
            with open(self.item_map, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        found = []
        for line in lines:
            fields = line.split("\t")
            if len(fields) != 3:
                continue
            x, y, w, h, enabled = (int(v) for v in fields[0].split())
            found.append({"rect": (x, y, w, h), "enabled": enabled == 1, "name": fields[1],
                          "text": fields[2]})
        return found

    def find(self, key, inside=None):
        box = None
        if inside:
            outer = [i for i in self.items() if i["name"] == inside]
            if not outer:
                return None
            box = outer[-1]["rect"]
        matches = []
        for item in self.items():
            if item["name"] != key and item["text"] != key:
                continue
            x, y, w, h = item["rect"]
            cx, cy = x + w // 2, y + h // 2
            if not (0 <= cx < SIZE[0] and 0 <= cy < SIZE[1]) or not item["enabled"]:
                continue
            if box and not (box[0] <= cx < box[0] + box[2] and box[1] <= cy < box[1] + box[3]):
                continue
            matches.append((cx, cy))
        return matches[-1] if matches else None

    def press(self, key, inside=None, seconds=15, required=True):
        """A press in the middle of the shown item named `key` (or showing the text), once it
        has stood still for a moment."""
        end = time.monotonic() + seconds
        last = None
        while True:
            spot = self.find(key, inside)
            if spot and spot == last:
                subprocess.run(["xdotool", "mousemove", str(spot[0]), str(spot[1]), "click", "1"],
                               env=dict(os.environ, DISPLAY=self.display), check=True)
                return True
            last = spot
            if time.monotonic() >= end:
                if required:
                    raise Failure("no \"%s\" to press on %s" % (key, self.route()))
                return False
            time.sleep(0.3)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text],
                       env=dict(os.environ, DISPLAY=self.display), check=True)

    def go(self, name, route, **where):
        """Presses NAME and waits for ROUTE; a press lost while a page was still moving in (the
        page stack takes no input then) is made once more."""
        self.press(name, **where)
        try:
            self.wait_route(route, 8)
        except Failure:
            if self.route() != route:
                self.press(name, seconds=3, required=False)
            self.wait_route(route, 30)

    def order(self, road):
        """From the attract screen, a take-away Mango Lassi, paid on the road."""
        self.wait_route("/home", 40)
        self.go("tapToOrderArea", "/service-selection")
        self.go("serviceCard_TAKEAWAY", "/menu")
        self.press("menuSearchField")
        time.sleep(0.5)
        self.type("lassi")
        self.press("cardAdd", inside="productCard_704", seconds=20)
        self.go("reviewOrder", "/cart", seconds=10)
        self.go("proceedToCheckout", "/payment")
        # With one way of paying the panel offers no choice.
        self.press("paymentOption_cash" if road == "counter" else "paymentOption_online",
                   seconds=3, required=False)
        self.press("payAndOrder")


if __name__ == "__main__":
    sys.exit(main())
